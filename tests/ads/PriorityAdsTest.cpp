// The priority selectors over the two stand-in networks: every outcome a caller of ShowRewarded
// can meet, the interstitial rule, and the edge cases of the front-ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AdsFixture.h"
#include "platform/ads/AdStandInCard.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

// Drives the selectors and front-ends through scripted network outcomes and judges them by
// callbacks, log lines and the game clock. The usual order is to script placements, call MakeAll,
// run until the loads settle, ask for an ad and run past its end. Since loads take world time, how
// long a test runs before asking decides whether an ad is ready. A RewardedRow holds one case of
// the first test: what each network is told to do, then what the caller should get.
struct RewardedRow {
    const char* name;
    bool admobFills;
    AdViewer admobViewer;
    bool unityFills;
    const char* unityLoadError;
    const char* unityShowError;
    AdViewer unityViewer;
    // Clears the selector's two references, so that it has no network to ask.
    bool neitherFrontEnd;
    int rewards;                          // runs of the reward callback
    // Only the presence and level of a line are checked, not the order.
    std::vector<std::pair<LogLevel, std::string>> lines;  // each must be in the log
};

// Runs each row in a fresh world: asks the selector for a rewarded ad, then compares the reward
// count, the log and the clock with the row.
TEST_F(AdsTest, WhatTheCallerOfShowRewardedGets) {
    using L = LogLevel;
    const RewardedRow rows[] = {
        {"AdMob watched to the reward", true, AdViewer::Complete, true, "", "", AdViewer::Complete, false, 1,
         {{L::Info, "[PriorityRewarded] Menampilkan AdMob Rewarded..."}, {L::Info, "AdMob Rewarded opened."},
          {L::Info, "AdMob Rewarded: 1 Reward"}, {L::Info, "AdMob Rewarded closed."}}},
        {"AdMob closed before the reward", true, AdViewer::Skip, true, "", "", AdViewer::Complete, false, 0,
         {{L::Info, "[PriorityRewarded] Menampilkan AdMob Rewarded..."}, {L::Info, "AdMob Rewarded opened."},
          {L::Info, "AdMob Rewarded closed."}}},
        {"Unity Ads completed", false, AdViewer::Complete, true, "", "", AdViewer::Complete, false, 1,
         {{L::Info, "[PriorityRewarded] AdMob tidak siap, coba Unity Ads..."}, {L::Info, "Loading ad..."},
          {L::Info, "Ad successfully loaded. Showing ad..."}, {L::Info, "Ad started."},
          {L::Info, "Ad completed. Giving reward."}}},
        {"Unity Ads skipped", false, AdViewer::Complete, true, "", "", AdViewer::Skip, false, 0,
         {{L::Info, "Ad started."}, {L::Info, "Ad skipped or failed. No reward."}}},
        {"Unity Ads no fill", false, AdViewer::Complete, false, "", "", AdViewer::Complete, false, 0,
         {{L::Error, "Ad failed to load: NO_FILL - No fill for placement Rewarded_Android"}}},
        {"Unity Ads load fails", false, AdViewer::Complete, true, "INTERNAL_ERROR", "", AdViewer::Complete, false, 0,
         {{L::Error, "Ad failed to load: INTERNAL_ERROR - Load failed (stand-in behaviour)"}}},
        {"Unity Ads show fails", false, AdViewer::Complete, true, "", "VIDEO_PLAYER_ERROR", AdViewer::Complete, false, 0,
         {{L::Error, "Ad show failed: VIDEO_PLAYER_ERROR - Show failed (stand-in behaviour)"}}},
        {"neither front-end", false, AdViewer::Complete, true, "", "", AdViewer::Complete, true, 0,
         {{L::Warning, "[PriorityRewarded] Tidak ada Rewarded Ads yang siap."}}},
    };
    for (const RewardedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The framework has already called SetUp once, so each row first ends the world before it.
        // The last row's world is ended by the framework's own TearDown, which keeps the calls
        // paired.
        TearDown();
        SetUp();
        AdStandInPlacement& a = admobPlacement("rewarded");
        a.fill = row.admobFills;
        a.viewer = row.admobViewer;
        // A viewer who skips leaves after 0.3 s of an ad that lasts 1 s, before the reward is due.
        a.skipAfter = 0.3f;
        AdStandInPlacement& u = unityPlacement("Rewarded_Android");
        u.fill = row.unityFills;
        u.loadError = row.unityLoadError;
        u.showError = row.unityShowError;
        u.viewer = row.unityViewer;
        u.skipAfter = 0.3f;
        MakeAll();
        if (row.neitherFrontEnd) {
            // Done after MakeAll, which sets these references. The front-ends themselves still
            // exist; only the selector loses them.
            priorityRewarded->admobManager = nullptr;
            priorityRewarded->unityRewarded = nullptr;
        }
        Run(1);  // both networks initialised, AdMob's ads loaded (or refused)
        EXPECT_EQ(google->IsRewardReady(), row.admobFills);

        int rewards = 0;
        bool sawClockStopped = false;
        priorityRewarded->ShowRewarded([&] { ++rewards; });
        // Stepped by hand because the stopped clock can be seen only while the ad is up. The steps
        // must also cover Unity's 0.2 s load, which starts only when the ad is asked for, and the
        // 1 s ad after it.
        for (int f = 0; f < 300; ++f) {
            world->Step(DT);
            if (IsAdShowing(*world) && world->time.timeScale == 0) sawClockStopped = true;
        }
        EXPECT_EQ(rewards, row.rewards);
        for (auto& [level, text] : row.lines) EXPECT_TRUE(Has(text, level)) << text;
        EXPECT_FALSE(IsAdShowing(*world));
        EXPECT_EQ(world->time.timeScale, 1);
        // AdMob's ad stops the game clock while it is up; Unity Ads' does not.
        EXPECT_EQ(sawClockStopped, row.admobFills);
        if (row.admobFills) {
            EXPECT_EQ(Lines("Loading ad..."), 0) << "an AdMob request never goes on to Unity Ads";
            // A skipped ad gives two loads, the first one and the one on closing. A watched ad
            // gives three, as the reward starts a load too.
            EXPECT_GE(Lines("Rewarded loaded."), 2) << "a new ad is loaded after the show";
            EXPECT_TRUE(google->IsRewardReady());
        }
        if (row.neitherFrontEnd) {
            EXPECT_EQ(Lines("Loading ad..."), 0);
        }
    }
}

// Both the reward and the close start a new load, and neither may run the reward callback again or
// count as a failure.
TEST_F(AdsTest, AdMobRewardedRewardsOnceThoughTwoLoadsFollow) {
    MakeAll();
    Run(1);
    int rewards = 0, fails = 0;
    google->ShowRewardedWithCallback([&] { ++rewards; }, [&] { ++fails; });
    Run(3);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(Lines("Rewarded loaded."), 3) << "the first load, then one from the reward and one from the close";
}

// Asking without a loaded ad must report the failure at once and also start a load, so that a
// later request can succeed.
TEST_F(AdsTest, AdMobWithoutAnAdRunsOnFailAndStartsALoad) {
    admobPlacement("rewarded").fill = false;
    MakeAll();
    Run(1);
    EXPECT_TRUE(Has("Rewarded load failed: No fill.", LogLevel::Error));
    int fails = 0;
    // Allows the fill again before the request, so that the load started by the failed show
    // succeeds.
    admobPlacement("rewarded").fill = true;
    google->ShowRewardedWithCallback({}, [&] { ++fails; });
    // No step lies between the request and this check, so onFail has to run inside the call.
    EXPECT_EQ(fails, 1);
    EXPECT_TRUE(Has("AdMob Rewarded tidak siap.", LogLevel::Warning));
    Run(1);
    EXPECT_TRUE(google->IsRewardReady());
}

// Without AdMob unit identifiers both of its loads fail, and the rewarded selector must still earn
// the reward through Unity Ads.
TEST_F(AdsTest, EmptyUnitIdentifiersAreRefusedAndRewardsGoToUnityAds) {
    // Drops the identifiers set by the fixture; only the Unity game ID is put back, so that Unity
    // Ads can initialise.
    json4::ResetForNewRun();  // the fetch has not finished when the front-ends are made
    json4::unity_ads = "1234567";
    MakeAll();
    Run(1);
    EXPECT_TRUE(Has("Interstitial load failed: Invalid request: the ad unit ID is empty.", LogLevel::Error));
    EXPECT_TRUE(Has("Rewarded load failed: Invalid request: the ad unit ID is empty.", LogLevel::Error));
    int rewards = 0;
    priorityRewarded->ShowRewarded([&] { ++rewards; });
    Run(3);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(Has("Ad completed. Giving reward.", LogLevel::Info));
}

// With an ad ready on both sides, only AdMob's may be shown, and the game clock must stop during
// it and run again after it.
TEST_F(AdsTest, InterstitialGoesToAdMobWhenBothHaveOne) {
    MakeAll();
    Run(1);
    ASSERT_TRUE(priorityInterstitial->IsAdMobInterstitialReady());
    ASSERT_TRUE(unityInterstitial->IsAdReady());
    priorityInterstitial->ShowInterstitial();
    // Two single steps open the ad but stay well within its 1 s length, so the clock can be
    // checked while it is up.
    world->Step(DT);
    world->Step(DT);
    EXPECT_TRUE(Has("[PriorityAds] Menampilkan AdMob Interstitial...", LogLevel::Info));
    EXPECT_TRUE(Has("AdMob Interstitial opened.", LogLevel::Info));
    EXPECT_EQ(world->time.timeScale, 0);
    Run(2);
    EXPECT_TRUE(Has("AdMob Interstitial closed.", LogLevel::Info));
    EXPECT_EQ(world->time.timeScale, 1);
    EXPECT_EQ(Lines("Showing interstitial ad..."), 0);
    // The slot is never cleared: AdMob stays first.
    priorityInterstitial->ShowInterstitial();
    // The selector logs its choice during the call, so the second line is there without a step.
    EXPECT_EQ(Lines("[PriorityAds] Menampilkan AdMob Interstitial..."), 2);
}

// The game menu shows an interstitial and changes scene in the same click: the card is the
// network's screen and stays up over the new scene; AdMob's keeps the clock stopped until it is
// closed, though the front-end that showed it went with the old scene.
TEST_F(AdsTest, InterstitialStaysUpAcrossTheSceneChangeThatFollowsIt) {
    struct Row {
        const char* name;
        bool admobFills;
        // The expected time scale while the card is up: 0 for AdMob, which stops the clock, and 1
        // for Unity Ads, which leaves it running.
        float clockWhileUp;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"AdMob", true, 0, {"[PriorityAds] Menampilkan AdMob Interstitial...", "AdMob Interstitial opened.", "AdMob Interstitial closed."}},
        {"Unity Ads", false, 1, {"[PriorityAds] AdMob tidak siap, coba Unity Ads...", "Showing interstitial ad...", "Ad finished: SKIPPED"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Next.json") << R"({"objects": [{"name": "Next"}]})";
        // A manual viewer leaves the card up until the test closes it, so the scene change cannot
        // race with the end of the ad.
        for (AdStandInBehaviour* b : {&admob(), &unity()}) b->defaults.viewer = AdViewer::Manual;
        admob().defaults.fill = row.admobFills;
        MakeAll();
        Run(1);
        // The Ref turns false when the component is destroyed, while the plain pointer would
        // dangle after the scene change.
        Ref<GoogleAdsManager> front(google);
        priorityInterstitial->ShowInterstitial();
        // No step comes between showing and loading, which puts both into the same frame as in the
        // menu's click.
        world->LoadScene("scenes/Next.json");
        Run(0.5f);
        EXPECT_EQ(world->activeScene().name, "Next");
        EXPECT_FALSE(front) << "the AdMob front-end lives as long as its scene";
        GameObject* card = world->Find("AdStandIn Card");
        ASSERT_NE(card, nullptr) << "the ad is still on screen in the new scene";
        EXPECT_EQ(world->time.timeScale, row.clockWhileUp);
        card->GetComponent<AdStandInCard>()->Close();
        Run(0.2f);
        EXPECT_FALSE(IsAdShowing(*world));
        EXPECT_EQ(world->time.timeScale, 1);
        for (auto& text : row.lines) EXPECT_TRUE(Has(text, LogLevel::Info)) << text;
        // The single AdMob load is the one from before the show. A living front-end would have
        // loaded again on closing and made it two.
        EXPECT_EQ(Lines("Interstitial loaded."), row.admobFills ? 1 : 0) << "a gone front-end loads nothing more";
    }
}

// AdMob has nothing to show, so the selector turns to Unity's interstitial, which loaded by itself
// and must load again once shown.
TEST_F(AdsTest, InterstitialFallsBackToUnityAdsAndReloadsAfterIt) {
    admobPlacement("interstitial").fill = false;
    MakeAll();
    Run(1);
    EXPECT_TRUE(Has("Loading interstitial ad...", LogLevel::Info));
    EXPECT_TRUE(Has("Interstitial ad loaded and ready.", LogLevel::Info));
    priorityInterstitial->ShowInterstitial();
    Run(2);
    EXPECT_TRUE(Has("[PriorityAds] AdMob tidak siap, coba Unity Ads...", LogLevel::Info));
    EXPECT_TRUE(Has("Showing interstitial ad...", LogLevel::Info));
    EXPECT_TRUE(Has("Ad started: Interstitial_Android", LogLevel::Info));
    EXPECT_TRUE(Has("Ad finished: COMPLETED", LogLevel::Info));
    // One load at the start and one after the finished ad.
    EXPECT_EQ(Lines("Loading interstitial ad..."), 2);
    EXPECT_TRUE(unityInterstitial->IsAdReady());
}

// A request to the selector while nothing is ready is dropped with a warning. It must not be kept
// and bring up an ad later, in the middle of play.
TEST_F(AdsTest, InterstitialWhileUnityAdsStillLoadsShowsNothingThenOrLater) {
    admobPlacement("interstitial").fill = false;
    unityPlacement("Interstitial_Android").loadDelay = 2;
    MakeAll();
    Run(0.5f);
    priorityInterstitial->ShowInterstitial();
    EXPECT_TRUE(Has("[PriorityAds] Tidak ada iklan yang siap ditampilkan.", LogLevel::Warning));
    // Unity's load ends about 0.1 + 2 = 2.1 s after the start, well within the 4.5 s run in total,
    // so a kept request would have shown its ad by now.
    Run(4);
    EXPECT_TRUE(unityInterstitial->IsAdReady());
    EXPECT_EQ(Lines("Showing interstitial ad..."), 0);
}

// Unlike the selector, the Unity front-end remembers a request made during its load and shows the
// ad when it arrives. Here the request comes at 0.3 s and the load ends at about 1.1 s.
TEST_F(AdsTest, UnityInterstitialAskedForEarlyShowsItselfOnceLoaded) {
    unityPlacement("Interstitial_Android").loadDelay = 1;
    MakeAll();
    Run(0.3f);
    unityInterstitial->ShowAd();
    EXPECT_TRUE(Has("masih error", LogLevel::Info));
    EXPECT_EQ(Lines("Loading interstitial ad..."), 1) << "no load of its own";
    Run(2);
    EXPECT_TRUE(Has("Showing interstitial ad...", LogLevel::Info));
    EXPECT_TRUE(Has("Ad started: Interstitial_Android", LogLevel::Info));
}

// One refused load stays the only one while the world runs on, and a later ShowAd puts nothing on
// screen.
TEST_F(AdsTest, FailedUnityInterstitialLoadIsNotRetried) {
    unityPlacement("Interstitial_Android").fill = false;
    MakeAll();
    Run(2);
    EXPECT_TRUE(Has("Failed to load interstitial ad: NO_FILL - No fill for placement Interstitial_Android", LogLevel::Error));
    EXPECT_EQ(Lines("Loading interstitial ad..."), 1);
    unityInterstitial->ShowAd();
    Run(2);
    EXPECT_EQ(Lines("Showing interstitial ad..."), 0);
}

// The Unity front-end holds one reward callback at a time, so a second request takes over the
// reward of the ad already showing.
TEST_F(AdsTest, SecondShowAdReplacesTheRewardCallback) {
    MakeAll();
    Run(1);
    int first = 0, second = 0;
    unityRewarded->ShowAd([&] { ++first; });
    Run(0.5f);  // the first ad is up
    ASSERT_TRUE(IsAdShowing(*world));
    // The first ad runs from about 0.2 s to 1.2 s. This request comes at 0.5 s and its load ends
    // at about 0.7 s, so its show is refused. The first ad then completes and pays the callback
    // held by then, the second.
    unityRewarded->ShowAd([&] { ++second; });
    Run(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(Has("Ad show failed: ALREADY_SHOWING - An ad is already showing", LogLevel::Error));
}

// A duplicate, such as one from a scene loaded again, must remove its own object, leave Instance
// with the first and start no initialisation or load of its own.
TEST_F(AdsTest, SecondCopiesRemoveThemselvesAndTheFirstKeepsWorking) {
    MakeAll();
    Run(1);
    // The first initializer moves to the kept scene, which is why a reloaded scene can meet it
    // again.
    EXPECT_EQ(initializer->gameObject()->scene(), &world->keptScene());
    // Refs are needed here, as the copies are destroyed in the next step and plain pointers could
    // not be tested afterwards.
    Ref<GameObject> copies[] = {Make<UnityAdsInitializer>("Init2")->gameObject(),
                                Make<InterstitialAdManager>("Inter2")->gameObject(),
                                Make<RewardedAdsManager>("Rewarded2")->gameObject(),
                                Make<PriorityRewardedManager>("Priority2")->gameObject()};
    world->Step(DT);
    for (auto& c : copies) EXPECT_FALSE(c);
    EXPECT_EQ(UnityAdsInitializer::Instance.get(), initializer);
    EXPECT_EQ(InterstitialAdManager::Instance.get(), unityInterstitial);
    EXPECT_EQ(RewardedAdsManager::Instance.get(), unityRewarded);
    EXPECT_EQ(PriorityRewardedManager::Instance.get(), priorityRewarded);
    EXPECT_EQ(Lines("Unity Ads initialized successfully."), 1);
    EXPECT_EQ(Lines("Loading interstitial ad..."), 1);
    int rewards = 0;
    // Goes through Instance, as callers do, to show that the departed copies did not break it.
    PriorityRewardedManager::Instance->ShowRewarded([&] { ++rewards; });
    Run(3);
    EXPECT_EQ(rewards, 1);
}

// The rewarded selector outlives the AdMob front-end it refers to and must treat the destroyed one
// as not ready.
TEST_F(AdsTest, AfterTheAdMobFrontEndIsGoneRewardsGoStraightToUnityAds) {
    MakeAll();
    Run(1);
    world->Destroy(google->gameObject());
    // The step lets the destruction take effect before the selector is asked.
    world->Step(DT);
    int rewards = 0;
    PriorityRewardedManager::Instance->ShowRewarded([&] { ++rewards; });
    Run(3);
    EXPECT_TRUE(Has("[PriorityRewarded] AdMob tidak siap, coba Unity Ads...", LogLevel::Info));
    EXPECT_EQ(rewards, 1);
}

// On an unsupported device initialisation never happens, so the interstitial front-end must
// neither load nor give up: its coroutine goes on waiting.
TEST_F(AdsTest, UnsupportedDeviceIsNeverInitialisedAndTheInterstitialKeepsWaiting) {
    unity().supported = false;
    MakeAll();
    Run(3);
    EXPECT_FALSE(world->GetService<UnityAds>().isInitialized());
    EXPECT_FALSE(Has("Unity Ads initialized successfully.", LogLevel::Info));
    EXPECT_EQ(Lines("Loading interstitial ad..."), 0);
    EXPECT_GE(world->RunningCoroutineCount(), 1u) << "still looking, frame after frame";
}

// A failed initialisation is logged with the error's name and message, and a later rewarded
// request gets its own load error instead of waiting without end.
TEST_F(AdsTest, UnityInitialisationFailureIsLoggedByItsNames) {
    json4::unity_ads = "";
    MakeAll();
    Run(1);
    EXPECT_TRUE(Has("Unity Ads Initialization Failed: INVALID_ARGUMENT - Unity Ads game ID is not valid", LogLevel::Error));
    unityRewarded->ShowAd([] {});
    Run(1);
    EXPECT_TRUE(Has("Ad failed to load: INITIALIZE_FAILED - Unity Ads is not initialized", LogLevel::Error));
}

TEST_F(AdsTest, StandInsSayWhatTheyAre) {
    MakeAll();
    // The interstitial is ready after about 0.3 s, so the request below finds it.
    Run(0.5f);
    EXPECT_TRUE(Has("[AdMob stand-in] This device has no AdMob SDK: its ads are test cards drawn by the game.", LogLevel::Info));
    EXPECT_TRUE(Has("[Unity Ads stand-in] This device has no Unity Ads SDK: its ads are test cards drawn by the game.", LogLevel::Info));
    google->ShowInterstitial();
    world->Step(DT);
    GameObject* card = world->Find("AdStandIn Card");
    ASSERT_NE(card, nullptr);
    auto texts = card->GetComponentsInChildren<Text>();
    std::string all;
    // The separator keeps a phrase from matching across two labels, and the joined text shows the
    // whole card when a check fails.
    for (Text* t : texts) all += t->text + "|";
    EXPECT_NE(all.find("TEST AD"), std::string::npos) << all;
    EXPECT_NE(all.find("AdMob stand-in"), std::string::npos) << all;
    // The number comes from the fixture's ad length of 1, so it changes with that setting.
    EXPECT_NE(all.find("Ad ends in 1 s"), std::string::npos) << all;
}

// Reads behaviour files from disk and checks three things: a bad entry throws, placements inherit
// what they do not set, and an error names the path of the bad value.
TEST_F(AdsTest, BehaviourFileSetsEveryPlacement) {
    std::string path = (dir / "ads.json").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before it is
    // read. Each later write to the same path replaces the file.
    std::ofstream(path) << R"({"admob": {"initDelay": 0, "rewarded": null, "placements": {"rewarded": {"fill": false}}},
                             "unity": {"supported": false, "viewer": "Skip", "placements": {"Rewarded_Android": {"loadError": "TIMEOUT"}}}})";
    AdStandInBehaviour a, u;
    // This file has a "rewarded" key beside "placements"; the next one is the same without it and
    // is accepted.
    EXPECT_THROW(ReadAdStandInFile(path, a, u), std::runtime_error) << "an unknown placement field is named";
    std::ofstream(path) << R"({"admob": {"initDelay": 0, "placements": {"rewarded": {"fill": false}}},
                             "unity": {"supported": false, "viewer": "Skip", "placements": {"Rewarded_Android": {"loadError": "TIMEOUT"}}}})";
    ReadAdStandInFile(path, a, u);
    EXPECT_EQ(a.initDelay, 0);
    EXPECT_FALSE(a.Placement("rewarded").fill);
    // The file does not mention this placement, so it takes the network's defaults.
    EXPECT_TRUE(a.Placement("interstitial").fill);
    EXPECT_FALSE(u.supported);
    EXPECT_EQ(u.Placement("Rewarded_Android").loadError, "TIMEOUT");
    // The placement sets only loadError, so its viewer comes from the "unity" section around it.
    EXPECT_EQ(u.Placement("Rewarded_Android").viewer, AdViewer::Skip);
    std::ofstream(path) << R"({"unity": {"placements": {"X": {"viewer": "Sometimes"}}}})";
    // The exception is caught by hand because its message is checked too. ADD_FAILURE catches the
    // case where nothing is thrown.
    try {
        ReadAdStandInFile(path, a, u);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("unity.placements.X.viewer"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ct::test
