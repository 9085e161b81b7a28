// The splash gates and the no-internet notices.
#include "FlowFixture.h"
#include "app/flow/SimpleInternetController.h"
#include "platform/ads.h"
#include "platform/ads/AdStandInCard.h"
#include "support/LoopbackHttpServer.h"

namespace ct::test {
namespace {

// Runs the splash gates, the back key and the no-internet notices in small scenes written as JSON.
// A test sets the network route or the reply of a local server, moves the world frame by frame and
// reads which scene is active and which objects are shown. The gate tests use three scenes in
// build order, so leaving one shows as a higher build index. Checks by the connectivity service
// finish in real time, and their result reaches the components in a later Step.
class Gates : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Both gate scenes come from this one text and differ in the component type put in for %s.
        // Two objects carry the json tag so that hiding just the first would be noticed.
        const char* gate = R"([{"name": "Notice", "active": false},
            {"name": "Config", "tag": "json"}, {"name": "Config 2", "tag": "json"},
            {"name": "Gate", "components": [{"type": "%s", "fields": {"bajingan": "Notice"}}]}])";
        // snprintf cuts its output at 511 characters here, and a cut scene is broken JSON, so a
        // longer template needs a larger buffer.
        char buf[512];
        std::snprintf(buf, sizeof buf, gate, "splash");
        Scene("First", buf);
        std::snprintf(buf, sizeof buf, gate, "splashlogo1");
        Scene("Second", buf);
        Scene("Third", R"([{"name": "InThird"}])");
        // The order gives the build indices: First is 0, Second 1 and Third 2.
        w->SetBuildList({"scenes/First.json", "scenes/Second.json", "scenes/Third.json"});
    }
    int Index() { return w->activeScene().buildIndex; }
    // Also false when the active scene has no "Notice" at all, as in Third.
    bool NoticeShown() { return Path("Notice") && Path("Notice")->activeSelf(); }
    // Seconds until the active scene changes (at most `limit`).
    float TimeToLeave(float limit) {
        // If the scene never changes the result is about `limit`, so a gate that hangs gives 10
        // where 3 is expected and the test fails instead of looping for ever.
        int start = Index();
        float t = 0;
        while (Index() == start && t < limit) {
            Step();
            t += DT;
        }
        return t;
    }
};

TEST_F(Gates, OnlineFromTheStartEachGateLeavesThreeSecondsLater) {
    SetRoute(true);
    w->LoadSceneNow("scenes/First.json");
    EXPECT_FALSE(Path("Config")->activeSelf()) << "objects tagged json are hidden as the scene starts";
    EXPECT_FALSE(Path("Config 2")->activeSelf());
    EXPECT_NEAR(TimeToLeave(10), 3.0f, 2 * DT);
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(NoticeShown());
    // The second gate counts its own three seconds from the start of its scene; nothing carries
    // over from the first.
    EXPECT_NEAR(TimeToLeave(10), 3.0f, 2 * DT);
    EXPECT_EQ(Index(), 2) << "splashlogo1 moves to build index 2";
}

// No route is set at first. Twenty seconds is far more than the three-second wait, so still being
// in scene 0 shows that the wait does not begin while offline.
TEST_F(Gates, OfflineWaitsThenLeavesThreeSecondsAfterTheRouteComes) {
    w->LoadSceneNow("scenes/First.json");
    Run(20);
    EXPECT_EQ(Index(), 0);
    EXPECT_TRUE(NoticeShown());
    SetRoute(true, "wwan0");  // carrier data opens the gate too
    Step();
    EXPECT_FALSE(NoticeShown());
    // The Step above already used one frame of the three seconds.
    EXPECT_NEAR(TimeToLeave(10), 3.0f - DT, 2 * DT);
    EXPECT_EQ(Index(), 1);
}

// A wait that has begun is not stopped or restarted by losing the route: one second online and one
// offline leave one of the three.
TEST_F(Gates, RouteLostDuringTheWaitShowsTheNoticeButTheSceneStillChanges) {
    SetRoute(true);
    w->LoadSceneNow("scenes/First.json");
    Run(1);
    SetRoute(false);
    Run(1);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(Index(), 0);
    EXPECT_NEAR(TimeToLeave(10), 1.0f, 2 * DT);
    EXPECT_EQ(Index(), 1);
}

TEST_F(Gates, TheBackKeyQuitsOnlineOrOffline) {
    for (bool online : {false, true}) {
        // A new set-up for each round keeps the quit request of the offline round out of the
        // online one.
        SetUp();
        SetRoute(online);
        w->LoadSceneNow("scenes/Second.json");
        Step();
        EXPECT_FALSE(w->quitRequested());
        PressEscape();
        Step();
        EXPECT_TRUE(w->quitRequested()) << (online ? "online" : "offline");
    }
}

// While an ad's card is up the back key is the ad's: the menu does not quit and the game's menu
// does not open under it; once it is closed the key is the game's again.
TEST_F(Gates, TheBackKeyWaitsWhileAnAdIsUp) {
    // Two components listen for the back key here: one asks to quit and the other opens the panel.
    // One press therefore tests both.
    Scene("Menu", R"([{"name": "Ctl", "components": [{"type": "SimpleInternetController"}]},
                      {"name": "Panel", "active": false},
                      {"name": "Game", "components": [{"type": "GameMenu", "fields": {"menuPanel": "Panel"}}]}])");
    w->LoadSceneNow("scenes/Menu.json");
    Step();
    AdMob& admob = w->GetService<AdMob>();
    admob.behaviour().defaults.loadDelay = 0;
    // With Manual the card stays up until the test closes it, so the key can be pressed while it
    // is surely there.
    admob.behaviour().defaults.viewer = AdViewer::Manual;
    std::shared_ptr<AdMobInterstitialAd> ad;
    admob.LoadInterstitial("unit", AdRequest{}, [&](std::shared_ptr<AdMobInterstitialAd> a, std::shared_ptr<AdMobLoadError>) { ad = a; });
    // The load callback arrives during a later Step and fills `ad`; five frames are the most it
    // may take.
    for (int i = 0; i < 5 && !ad; ++i) Step();
    ASSERT_TRUE(ad);
    ad->Show();
    Step();
    ASSERT_TRUE(IsAdShowing(*w));
    PressEscape();
    Step();
    EXPECT_FALSE(w->quitRequested());
    EXPECT_FALSE(Path("Panel")->activeSelf());
    // The key is released while the card is still up, so the later PressEscape is a new press and
    // not the old one still held.
    w->GetService<Input>().QueueKey(Key::Escape, false);
    w->Find("AdStandIn Card")->GetComponent<AdStandInCard>()->Close();
    Step();
    ASSERT_FALSE(IsAdShowing(*w));
    PressEscape();
    Step();
    EXPECT_TRUE(w->quitRequested());
    EXPECT_TRUE(Path("Panel")->activeSelf());
}

class Notices : public FlowTest {};

// The first frame has no route and the second has one, so the pop-up is seen both shown and
// hidden. The inactive "Popup 2" must stay hidden even when offline.
TEST_F(Notices, DemoControllerFollowsTheRouteEveryFrame) {
    Scene("Demo", R"([{"name": "Popup", "tag": "noinet"}, {"name": "Popup 2", "tag": "noinet", "active": false},
                      {"name": "Ctl", "components": [{"type": "DemoSceneControllersplash1"}]}])");
    w->LoadSceneNow("scenes/Demo.json");
    Step();
    EXPECT_TRUE(Path("Popup")->activeSelf());
    EXPECT_FALSE(Path("Popup 2")->activeSelf()) << "only present objects are found by their tag";
    SetRoute(true);
    Step();
    EXPECT_FALSE(Path("Popup")->activeSelf());
    PressEscape();
    Step();
    EXPECT_TRUE(w->quitRequested());
}

// One case: the status and body the server replies with, whether the device has a route, and
// whether the controller should then count as online.
struct Verdict {
    const char* name;
    int status;
    std::string body;
    bool route;
    bool online;
};

class InternetController : public FlowTest, public ::testing::WithParamInterface<Verdict> {};

// Being online takes both a 204 reply and a route. A login page sent with status 200 fails the
// first, and a 204 without a route fails the second.
TEST_P(InternetController, OnlyAConnectedCheckWithARouteCountsAsOnline) {
    const Verdict& v = GetParam();
    LoopbackHttpServer server(4);
    server.Reply(v.status, "Reply", v.body);
    // The address must be in place before the scene loads, so that no check goes elsewhere.
    net->probeUrl = server.Url();
    SetRoute(v.route);
    // An empty pop-up list falls back to the objects tagged "noinet".
    Scene("Menu", R"([{"name": "Popup", "tag": "noinet"}, {"name": "Badge"},
        {"name": "Ctl", "components": [{"type": "SimpleInternetController", "fields": {"popup": [], "onlineObjects": ["Badge"]}}]}])");
    w->LoadSceneNow("scenes/Menu.json");
    Step();
    EXPECT_TRUE(Path("Popup")->activeSelf()) << "nothing changes before the first status change";
    EXPECT_TRUE(Path("Badge")->activeSelf());
    // The wait ends when the check is done, but the objects change in the Step that follows.
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    Step();
    EXPECT_EQ(Path("Popup")->activeSelf(), !v.online);
    EXPECT_EQ(Path("Badge")->activeSelf(), v.online);
    // The fallback is written into the list itself, which now holds the one tagged object.
    EXPECT_EQ(Path("Ctl")->GetComponent<SimpleInternetController>()->popup.size(), 1u);
}

// The case names become part of the test names, where GoogleTest allows letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InternetController,
                         ::testing::Values(Verdict{"connected", 204, "", true, true},
                                           Verdict{"walled_garden", 200, "<html>login</html>", true, false},
                                           Verdict{"connected_without_route", 204, "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three kinds of component sit on one object that goes away with scene A. The check is started
// after that, so its result comes when none of them exists any more.
TEST_F(Notices, ControllersLetGoOfTheCheckerWhenTheirSceneGoes) {
    Scene("A", R"([{"name": "Ctl", "components": [{"type": "SimpleInternetController"}, {"type": "DemoSceneControllersplash1"},
                                                   {"type": "splash", "fields": {"bajingan": "Ctl"}}]}])");
    Scene("B", R"([{"name": "Other"}])");
    LoopbackHttpServer server(4);
    net->probeUrl = server.Url();
    w->LoadSceneNow("scenes/A.json");
    Step();
    w->LoadSceneNow("scenes/B.json");
    net->StartChecking(false, true);
    ASSERT_TRUE(net->AwaitCheck(std::chrono::seconds(10)));
    Step();  // delivers the change: it must reach no destroyed component (ASan would say)
    EXPECT_EQ(net->status(), ConnectivityStatus::Connected);
}

}  // namespace
}  // namespace ct::test
