/*
 * Picks the network for an interstitial at the moment of the request: AdMob first, then Unity Ads.
 * It holds no ad of its own and only reads the readiness of the two managers, so nothing is queued
 * when neither has one.
 */
#include "app/ads/PriorityInterstitialManager.h"

namespace ct {

Ref<PriorityInterstitialManager> PriorityInterstitialManager::Instance;

void PriorityInterstitialManager::Describe(Schema<PriorityInterstitialManager>& s) {
    s.Field("admobManager", &PriorityInterstitialManager::admobManager);
    s.Field("unityManager", &PriorityInterstitialManager::unityManager);
    s.Operation("ShowInterstitial", &PriorityInterstitialManager::ShowInterstitial);
    s.Operation("IsAdMobInterstitialReady", &PriorityInterstitialManager::IsAdMobInterstitialReady);
}

void PriorityInterstitialManager::Awake() {
    // A later instance stays usable through its own scene bindings; it just does not replace the
    // registered one.
    if (!Instance) Instance = this;
}

void PriorityInterstitialManager::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

bool PriorityInterstitialManager::IsAdMobInterstitialReady() const {
    return admobManager && admobManager->interstitialAd != nullptr;
}

void PriorityInterstitialManager::ShowInterstitial() {
    if (IsAdMobInterstitialReady()) {
        log().Info("[PriorityAds] Menampilkan AdMob Interstitial...");
        admobManager->ShowInterstitial();
        return;
    }
    log().Info("[PriorityAds] AdMob tidak siap, coba Unity Ads...");
    InterstitialAdManager* unity = unityManager ? unityManager.get() : InterstitialAdManager::Instance.get();
    // Readiness is checked first because ShowAd on an unloaded manager keeps the request and would
    // show the ad later, at an unrelated moment.
    if (unity && unity->IsAdReady()) unity->ShowAd();
    else log().Warning("[PriorityAds] Tidak ada iklan yang siap ditampilkan.");
}

CT_COMPONENT(PriorityInterstitialManager)

}  // namespace ct
