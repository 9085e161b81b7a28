/*
 * Tries AdMob first for a rewarded ad and falls back to Unity Ads. ShowRewardedAd asks
 * IsAdMobReady; with an ad loaded it hands AdMob the reward callback together with a fallback,
 * otherwise it goes straight to ShowUnityRewarded.
 */
#include "app/ads/RewardAdController.h"

namespace ct {

void RewardAdController::Describe(Schema<RewardAdController>& s) {
    s.Field("admobManager", &RewardAdController::admobManager);
    s.Field("unityAdsManager", &RewardAdController::unityAdsManager);
    s.Operation("IsAdMobReady", &RewardAdController::IsAdMobReady);
}

void RewardAdController::Awake() { world().DontDestroyOnLoad(gameObject()); }

bool RewardAdController::IsAdMobReady() const { return admobManager && admobManager->rewardedAd != nullptr; }

void RewardAdController::ShowRewardedAd(std::function<void()> onReward) {
    log().Info("Coba tampilkan AdMob Reward dulu...");
    if (IsAdMobReady()) {
        Ref<RewardAdController> self(this);
        // onReward is copied into both callbacks, since either path may need it. self is a Ref,
        // not a bare this, so a fallback that arrives after the controller is gone stops at the
        // check.
        admobManager->ShowRewardedWithCallback(onReward, [self, onReward] {
            if (!self) return;
            self->log().Warning("AdMob gagal atau tidak tersedia. Coba Unity Ads...");
            self->ShowUnityRewarded(onReward);
        });
        return;
    }
    log().Warning("AdMob tidak siap. Coba Unity Ads...");
    ShowUnityRewarded(std::move(onReward));
}

void RewardAdController::ShowUnityRewarded(std::function<void()> onReward) {
    if (unityAdsManager) unityAdsManager->ShowAd(std::move(onReward));
}

CT_COMPONENT(RewardAdController)

}  // namespace ct
