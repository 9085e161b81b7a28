/*
 * Starts the Unity Ads SDK from the first initialiser to wake and logs the outcome. Awake
 * registers the instance, keeps its object across scene loads, picks the game id and passes itself
 * as listener, which is how the result reaches the OnInitialization methods.
 */
#include "app/ads/UnityAdsInitializer.h"

#include "app/flow/json4.h"

namespace ct {

namespace {
constexpr bool RUNNING_ON_IPHONE = false;  // this build runs on Android and desktops
}

Ref<UnityAdsInitializer> UnityAdsInitializer::Instance;

UnityAdsInitializer::UnityAdsInitializer() : androidGameId(json4::unity_ads) {}

void UnityAdsInitializer::Describe(Schema<UnityAdsInitializer>& s) {
    s.Field("androidGameId", &UnityAdsInitializer::androidGameId);
    s.Field("iosGameId", &UnityAdsInitializer::iosGameId);
    s.Field("testMode", &UnityAdsInitializer::testMode);
}

void UnityAdsInitializer::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(gameObject());
    const std::string& gameId = RUNNING_ON_IPHONE ? iosGameId : androidGameId;
    UnityAds& sdk = world().GetService<UnityAds>();
    // An SDK that is already up, or a platform it does not support, skips the call; this object
    // then asks for no result and logs none.
    if (!sdk.isInitialized() && sdk.isSupported()) sdk.Initialize(gameId, testMode, this);
}

void UnityAdsInitializer::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void UnityAdsInitializer::OnInitializationComplete() { log().Info("Unity Ads initialized successfully."); }

void UnityAdsInitializer::OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) {
    log().Error("Unity Ads Initialization Failed: " + ToString(error) + " - " + message);
}

CT_COMPONENT(UnityAdsInitializer)

}  // namespace ct
