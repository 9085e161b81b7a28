// The game's rewarded-ad entry point: an AdMob rewarded ad if one is loaded, else a Unity Ads
// request; the caller's reward callback runs only when a network confirms the reward. The first
// manager stays alive across scene loads (a later copy removes its own object); its references
// may then point at front-ends that are gone, which count as unset.
#pragma once

#include <functional>

#include "app/ads/GoogleAdsManager.h"
#include "app/ads/RewardedAdsManager.h"
#include "platform/core.h"

namespace ct {

class PriorityRewardedManager : public Component {
public:
    static Ref<PriorityRewardedManager> Instance;
    Ref<GoogleAdsManager> admobManager;
    Ref<RewardedAdsManager> unityRewarded;

    void Awake() override;
    void OnDestroy() override;
    void ShowRewarded(std::function<void()> onReward);
    void TryUnityReward(std::function<void()> onReward);

    static void Describe(Schema<PriorityRewardedManager>& s);
};

}  // namespace ct
