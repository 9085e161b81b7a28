/*
 * Offers a rewarded ad from AdMob when one is loaded and otherwise from Unity Ads, handing the
 * caller's reward callback to whichever network is used. One instance registers itself and
 * survives scene loads; later copies destroy their own object.
 */
#include "app/ads/PriorityRewardedManager.h"

namespace ct {

Ref<PriorityRewardedManager> PriorityRewardedManager::Instance;

void PriorityRewardedManager::Describe(Schema<PriorityRewardedManager>& s) {
    s.Field("admobManager", &PriorityRewardedManager::admobManager);
    s.Field("unityRewarded", &PriorityRewardedManager::unityRewarded);
}

void PriorityRewardedManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void PriorityRewardedManager::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void PriorityRewardedManager::ShowRewarded(std::function<void()> onReward) {
    if (admobManager && admobManager->IsRewardReady()) {
        log().Info("[PriorityRewarded] Menampilkan AdMob Rewarded...");
        Ref<PriorityRewardedManager> self(this);
        // The callback is copied into both paths, since either may need it. The fallback holds a
        // checked reference because this manager may be gone when it runs.
        admobManager->ShowRewardedWithCallback(onReward, [self, onReward] {
            if (self) self->TryUnityReward(onReward);
        });
        return;
    }
    log().Info("[PriorityRewarded] AdMob tidak siap, coba Unity Ads...");
    TryUnityReward(std::move(onReward));
}

void PriorityRewardedManager::TryUnityReward(std::function<void()> onReward) {
    // With no Unity manager bound, the request ends in a warning and onReward is dropped without
    // being called.
    if (unityRewarded) unityRewarded->ShowAd(std::move(onReward));
    else log().Warning("[PriorityRewarded] Tidak ada Rewarded Ads yang siap.");
}

CT_COMPONENT(PriorityRewardedManager)

}  // namespace ct
