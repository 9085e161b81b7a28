// Unity Ads rewarded ads: each request loads an ad, shows it as soon as it has loaded, and runs
// the request's reward callback when the ad is watched to the end. A new request replaces the
// callback of one still under way. The first manager stays alive across scene loads; a later
// copy removes its own object.
#pragma once

#include <functional>
#include <string>

#include "platform/ads.h"
#include "platform/core.h"

namespace ct {

class RewardedAdsManager : public Component,
                           public IUnityAdsLoadListener,
                           public IUnityAdsShowListener,
                           public IUnityAdsInitializationListener {
public:
    static Ref<RewardedAdsManager> Instance;
    std::string androidAdUnitId = "Rewarded_Android";

    void Awake() override;
    void OnDestroy() override;

    void ShowAd(std::function<void()> onReward);

    void OnInitializationComplete() override;
    void OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) override;
    void OnUnityAdsAdLoaded(const std::string& placementId) override;
    void OnUnityAdsFailedToLoad(const std::string& placementId, UnityAdsLoadError error, const std::string& message) override;
    void OnUnityAdsShowFailure(const std::string& placementId, UnityAdsShowError error, const std::string& message) override;
    void OnUnityAdsShowStart(const std::string& placementId) override;
    void OnUnityAdsShowClick(const std::string& placementId) override;
    void OnUnityAdsShowComplete(const std::string& placementId, UnityAdsShowCompletionState state) override;

    static void Describe(Schema<RewardedAdsManager>& s);

private:
    std::string adUnitId;
    std::function<void()> onRewardEarned;  // the latest request's; kept after use
};

}  // namespace ct
