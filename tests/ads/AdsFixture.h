// A headless world with both ad-network stand-ins, scripted to fill quickly and to watch ads to
// the end, and helpers that build the front-ends and the priority selectors.
#pragma once

#include "app/ads/GoogleAdsManager.h"
#include "app/ads/InterstitialAdManager.h"
#include "app/ads/PriorityInterstitialManager.h"
#include "app/ads/PriorityRewardedManager.h"
#include "app/ads/RewardedAdsManager.h"
#include "app/ads/UnityAdsInitializer.h"
#include "app/flow/json4.h"
#include "platform/ads.h"
#include "support/HeadlessWorldTest.h"

namespace ct::test {

class AdsTest : public HeadlessWorldTest {
protected:
    void SetUp() override {
        HeadlessWorldTest::SetUp();
        // These settings are globals that outlive the world, so they are reset both here and in
        // TearDown to keep one test's values out of the next.
        json4::ResetForNewRun();
        json4::inter = "test-inter";
        json4::reward = "test-reward";
        json4::unity_ads = "1234567";
        // Initialising and loading take 0.1 + 0.2 = 0.3 s together, so Run(1) leaves time to
        // spare.
        for (AdStandInBehaviour* b : {&admob(), &unity()}) {
            b->initDelay = 0.1f;
            b->defaults.loadDelay = 0.2f;
            b->defaults.length = 1;
            b->defaults.viewer = AdViewer::Complete;
        }
    }
    void TearDown() override {
        HeadlessWorldTest::TearDown();
        json4::ResetForNewRun();
    }

    AdStandInBehaviour& admob() { return world->GetService<AdMob>().behaviour(); }
    AdStandInBehaviour& unity() { return world->GetService<UnityAds>().behaviour(); }
    // Overwrites the placement with a copy of the defaults and returns it for changes. A second
    // call for the same format drops earlier changes, and later edits to the defaults do not reach
    // it.
    AdStandInPlacement& admobPlacement(const std::string& format) { return admob().placements[format] = admob().defaults; }
    AdStandInPlacement& unityPlacement(const std::string& id) { return unity().placements[id] = unity().defaults; }

    template <class T>
    T* Make(const std::string& name) {
        return world->CreateGameObject(name)->AddComponent<T>();
    }

    // Every front-end and both selectors, each on its own object, as a scene holds them.
    void MakeAll() {
        google = Make<GoogleAdsManager>("GoogleAds");
        initializer = Make<UnityAdsInitializer>("UnityAdsInit");
        unityInterstitial = Make<InterstitialAdManager>("UnityInterstitial");
        unityRewarded = Make<RewardedAdsManager>("UnityRewarded");
        priorityInterstitial = Make<PriorityInterstitialManager>("PriorityInterstitial");
        priorityInterstitial->admobManager = google;
        priorityInterstitial->unityManager = unityInterstitial;
        priorityRewarded = Make<PriorityRewardedManager>("PriorityRewarded");
        priorityRewarded->admobManager = google;
        priorityRewarded->unityRewarded = unityRewarded;
    }

    int Lines(const std::string& text) { return world->log.Count(text); }
    bool Has(const std::string& text, LogLevel level) { return world->log.Contains(text, level); }

    // Plain pointers that dangle once their object is destroyed; a test that outlives one holds a
    // Ref instead. SetUp does not clear them, so call MakeAll again after it.
    GoogleAdsManager* google = nullptr;
    UnityAdsInitializer* initializer = nullptr;
    InterstitialAdManager* unityInterstitial = nullptr;
    RewardedAdsManager* unityRewarded = nullptr;
    PriorityInterstitialManager* priorityInterstitial = nullptr;
    PriorityRewardedManager* priorityRewarded = nullptr;
};

}  // namespace ct::test
