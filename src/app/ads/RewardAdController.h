// An alternative rewarded-ad entry point with the same AdMob-first rule and its own log texts.
// Kept across scene loads without registering: every entry into its scene adds a copy.
#pragma once

#include <functional>

#include "app/ads/GoogleAdsManager.h"
#include "app/ads/RewardedAdsManager.h"
#include "platform/core.h"

namespace ct {

class RewardAdController : public Component {
public:
    Ref<GoogleAdsManager> admobManager;       // required
    Ref<RewardedAdsManager> unityAdsManager;  // required

    void Awake() override;
    void ShowRewardedAd(std::function<void()> onReward);
    bool IsAdMobReady() const;
    void ShowUnityRewarded(std::function<void()> onReward);

    static void Describe(Schema<RewardAdController>& s);
};

}  // namespace ct
