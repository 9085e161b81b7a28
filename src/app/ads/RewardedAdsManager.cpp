/*
 * Carries a Unity Ads request through the SDK's callbacks. ShowAd stores the reward callback and
 * starts a load with this object as listener; OnUnityAdsAdLoaded then starts the show, and
 * OnUnityAdsShowComplete decides on the reward. The failure callbacks log and end the chain there,
 * with no retry. Awake fills adUnitId, so ShowAd must come after it.
 */
#include "app/ads/RewardedAdsManager.h"

namespace ct {

Ref<RewardedAdsManager> RewardedAdsManager::Instance;

void RewardedAdsManager::Describe(Schema<RewardedAdsManager>& s) {
    s.Field("androidAdUnitId", &RewardedAdsManager::androidAdUnitId);
    s.Private("adUnitId", &RewardedAdsManager::adUnitId);
}

void RewardedAdsManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
    adUnitId = androidAdUnitId;
}

// Only the registered instance clears the registration; a duplicate on its way out leaves the
// first one in place.
void RewardedAdsManager::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void RewardedAdsManager::ShowAd(std::function<void()> onReward) {
    // Stored before Load, so the callback is in place however soon the listener is called.
    onRewardEarned = std::move(onReward);
    log().Info("Loading ad...");
    world().GetService<UnityAds>().Load(adUnitId, this);
}

void RewardedAdsManager::OnInitializationComplete() { log().Info("Unity Ads initialized."); }

void RewardedAdsManager::OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) {
    log().Error("Unity Ads Initialization Failed: " + ToString(error) + " - " + message);
}

void RewardedAdsManager::OnUnityAdsAdLoaded(const std::string& placementId) {
    log().Info("Ad successfully loaded. Showing ad...");
    world().GetService<UnityAds>().Show(placementId, this);
}

void RewardedAdsManager::OnUnityAdsFailedToLoad(const std::string&, UnityAdsLoadError error, const std::string& message) {
    log().Error("Ad failed to load: " + ToString(error) + " - " + message);
}

void RewardedAdsManager::OnUnityAdsShowComplete(const std::string&, UnityAdsShowCompletionState state) {
    if (state == UnityAdsShowCompletionState::COMPLETED) {
        log().Info("Ad completed. Giving reward.");
        // A request may carry no callback, and calling an empty std::function would throw.
        if (onRewardEarned) onRewardEarned();
    } else {
        log().Info("Ad skipped or failed. No reward.");
    }
}

void RewardedAdsManager::OnUnityAdsShowFailure(const std::string&, UnityAdsShowError error, const std::string& message) {
    log().Error("Ad show failed: " + ToString(error) + " - " + message);
}

void RewardedAdsManager::OnUnityAdsShowStart(const std::string&) { log().Info("Ad started."); }
void RewardedAdsManager::OnUnityAdsShowClick(const std::string&) { log().Info("Ad clicked."); }

CT_COMPONENT(RewardedAdsManager)

}  // namespace ct
