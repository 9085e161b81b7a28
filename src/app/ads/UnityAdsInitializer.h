// Initialises the Unity Ads network once per run. The first initialiser stays alive across scene
// loads; a later copy removes its own object.
#pragma once

#include <string>

#include "platform/ads.h"
#include "platform/core.h"

namespace ct {

class UnityAdsInitializer : public Component, public IUnityAdsInitializationListener {
public:
    UnityAdsInitializer();

    static Ref<UnityAdsInitializer> Instance;
    std::string androidGameId;  // the configuration's unity_ads unless the level author sets one
    std::string iosGameId = "YOUR_IOS_GAME_ID";
    bool testMode = false;

    void Awake() override;
    void OnDestroy() override;
    void OnInitializationComplete() override;
    void OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) override;

    static void Describe(Schema<UnityAdsInitializer>& s);
};

}  // namespace ct
