/*
 * Builds one-component root objects as scene JSON, through a shared helper that wraps a component
 * in a named object.
 */
#include "scene/Ads.h"

namespace scene {

namespace {
J One(const std::string& name, J component) {
    J o = Obj(name);
    AddComp(o, std::move(component));
    return o;
}
}  // namespace

J ConfigLoader() { return One("ConfigLoader", Comp("json4")); }

// The two selectors point at other objects by name string, so renaming GoogleAdsManager,
// InterstitialAdManager or RewardedAdsManager means changing the strings in their fields too.
std::vector<J> AdObjects() {
    return {
        One("GoogleAdsManager", Comp("GoogleAdsManager")),
        One("UnityAdsInitializer", Comp("UnityAdsInitializer")),
        One("InterstitialAdManager", Comp("InterstitialAdManager")),
        One("RewardedAdsManager", Comp("RewardedAdsManager")),
        One("PriorityInterstitialManager", Comp("PriorityInterstitialManager", {{"admobManager", "GoogleAdsManager"},
                                                                              {"unityManager", "InterstitialAdManager"}})),
        One("PriorityRewardedManager", Comp("PriorityRewardedManager", {{"admobManager", "GoogleAdsManager"},
                                                                      {"unityRewarded", "RewardedAdsManager"}})),
    };
}

}  // namespace scene
