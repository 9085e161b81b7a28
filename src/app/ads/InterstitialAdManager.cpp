/*
 * Keeps a Unity Ads interstitial loaded and shows it on request. Awake registers the first
 * instance and starts a coroutine that waits for the network, then loads. The manager passes
 * itself as listener to Load and Show, so results return through the OnUnityAds methods, which
 * maintain adLoaded. A finished or failed show clears that flag and loads again, which closes the
 * cycle.
 */
#include "app/ads/InterstitialAdManager.h"

namespace ct {

Ref<InterstitialAdManager> InterstitialAdManager::Instance;

void InterstitialAdManager::Describe(Schema<InterstitialAdManager>& s) {
    s.Field("androidAdUnitId", &InterstitialAdManager::androidAdUnitId);
    s.Private("adUnitId", &InterstitialAdManager::adUnitId);
    s.Private("adLoaded", &InterstitialAdManager::adLoaded);
    s.Private("showWhenReady", &InterstitialAdManager::showWhenReady);
    s.Operation("LoadAd", &InterstitialAdManager::LoadAd);
    s.Operation("ShowAd", &InterstitialAdManager::ShowAd);
    s.Operation("IsAdReady", &InterstitialAdManager::IsAdReady);
}

void InterstitialAdManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
    // Set only for the registered instance. In a copy that removes itself the identifier stays
    // empty, so LoadAd returns without a request.
    adUnitId = androidAdUnitId;
    StartCoroutine(WaitForUnityAdsReady());
}

void InterstitialAdManager::OnDestroy() {
    // A copy that removes itself also gets here and must not clear the registration of the first
    // manager.
    if (Instance.get() == this) Instance = nullptr;
}

Task InterstitialAdManager::WaitForUnityAdsReady() {
    // On a device the network does not support this waits for good, one look per frame.
    while (!world().GetService<UnityAds>().isInitialized()) co_await NextFrame();
    LoadAd();
}

void InterstitialAdManager::LoadAd() {
    if (adUnitId.empty()) return;
    world().GetService<UnityAds>().Load(adUnitId, this);
    log().Info("Loading interstitial ad...");
}

void InterstitialAdManager::ShowAd() {
    if (adLoaded) {
        log().Info("Showing interstitial ad...");
        world().GetService<UnityAds>().Show(adUnitId, this);
    } else {
        log().Info("masih error");
        // The request is a flag, not a count: three calls before the load finishes lead to one
        // show.
        showWhenReady = true;
    }
}

void InterstitialAdManager::OnUnityAdsAdLoaded(const std::string& placementId) {
    // Results for other placements are ignored, here and in the handlers below that change
    // adLoaded.
    if (placementId != adUnitId) return;
    adLoaded = true;
    log().Info("Interstitial ad loaded and ready.");
    if (showWhenReady) {
        // Cleared before showing, so one kept request is not served again by the next load.
        showWhenReady = false;
        ShowAd();
    }
}

void InterstitialAdManager::OnUnityAdsFailedToLoad(const std::string& placementId, UnityAdsLoadError error, const std::string& message) {
    if (placementId != adUnitId) return;
    // showWhenReady is left as it is, so a kept request is still served by a later successful
    // load.
    adLoaded = false;
    log().Error("Failed to load interstitial ad: " + ToString(error) + " - " + message);
}

void InterstitialAdManager::OnUnityAdsShowComplete(const std::string& placementId, UnityAdsShowCompletionState state) {
    if (placementId != adUnitId) return;
    log().Info("Ad finished: " + ToString(state));
    // Runs for every completion state, skipped or watched to the end. The flag drops before the
    // load starts, so a ShowAd made in the meantime is kept instead of showing a spent ad.
    adLoaded = false;
    LoadAd();
}

void InterstitialAdManager::OnUnityAdsShowFailure(const std::string& placementId, UnityAdsShowError error, const std::string& message) {
    if (placementId != adUnitId) return;
    log().Error("Ad failed to show: " + ToString(error) + " - " + message);
    adLoaded = false;
    LoadAd();
}

void InterstitialAdManager::OnUnityAdsShowStart(const std::string& placementId) { log().Info("Ad started: " + placementId); }
void InterstitialAdManager::OnUnityAdsShowClick(const std::string& placementId) { log().Info("Ad clicked: " + placementId); }

CT_COMPONENT(InterstitialAdManager)

}  // namespace ct
