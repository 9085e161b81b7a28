// Unity Ads interstitials: one is loaded as soon as the network is initialised and shown on
// request; a request while none is loaded is kept and served when the pending load finishes.
// The first manager stays alive across scene loads; a later copy removes its own object.
#pragma once

#include <string>

#include "platform/ads.h"
#include "platform/core.h"

namespace ct {

class InterstitialAdManager : public Component, public IUnityAdsLoadListener, public IUnityAdsShowListener {
public:
    static Ref<InterstitialAdManager> Instance;
    std::string androidAdUnitId = "Interstitial_Android";

    void Awake() override;
    void OnDestroy() override;

    void LoadAd();
    void ShowAd();
    bool IsAdReady() const { return adLoaded; }

    void OnUnityAdsAdLoaded(const std::string& placementId) override;
    void OnUnityAdsFailedToLoad(const std::string& placementId, UnityAdsLoadError error, const std::string& message) override;
    void OnUnityAdsShowFailure(const std::string& placementId, UnityAdsShowError error, const std::string& message) override;
    void OnUnityAdsShowStart(const std::string& placementId) override;
    void OnUnityAdsShowClick(const std::string& placementId) override;
    void OnUnityAdsShowComplete(const std::string& placementId, UnityAdsShowCompletionState state) override;

    static void Describe(Schema<InterstitialAdManager>& s);

private:
    Task WaitForUnityAdsReady();

    std::string adUnitId;
    bool adLoaded = false;
    bool showWhenReady = false;
};

}  // namespace ct
