// Shows an interstitial from AdMob if one is loaded, else from Unity Ads if one is loaded, else
// nothing. Bound to scene controls; not kept across scene loads.
#pragma once

#include "app/ads/GoogleAdsManager.h"
#include "app/ads/InterstitialAdManager.h"
#include "platform/core.h"

namespace ct {

class PriorityInterstitialManager : public Component {
public:
    static Ref<PriorityInterstitialManager> Instance;
    Ref<GoogleAdsManager> admobManager;       // required
    // Required. A scene entered again holds a copy of the Unity Ads manager that removed itself
    // in favour of the first one; the registered manager then serves.
    Ref<InterstitialAdManager> unityManager;

    void Awake() override;
    void OnDestroy() override;
    void ShowInterstitial();
    bool IsAdMobInterstitialReady() const;

    static void Describe(Schema<PriorityInterstitialManager>& s);
};

}  // namespace ct
