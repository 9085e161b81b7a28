// The whole way through the app, headless, from build index 0: both splash gates, the loading
// splash, the main menu, Play, the game, its pause menu and back to the menu; and the same run
// offline, which never gets past the first gate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core.h"
#include "support/TempDir.h"

namespace ct {
namespace {

int RunGame(const std::string& args, const test::TempDir& dir) {
    std::string cmd = "cd '" + dir.path().string() + "' && '" CT_CRATERTOWN_EXE "' " + args + " 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

Json Dump(const test::TempDir& dir, const std::string& name) {
    std::ifstream in(dir.File(name));
    if (!in) return Json();
    return Json::parse(in);
}

const Json* Find(const Json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const Json* Field(const Json& dump, const std::string& path, const std::string& type, const std::string& field) {
    const Json* o = Find(dump, path);
    if (!o) return nullptr;
    for (auto& c : (*o)["components"])
        if (c["type"] == type && c["fields"].contains(field)) return &c["fields"][field];
    return nullptr;
}

bool Active(const Json& dump, const std::string& path) {
    const Json* o = Find(dump, path);
    return o && (*o)["activeInHierarchy"].get<bool>();
}

TEST(AppFlow, FromTheFirstSplashToTheGameAndBackToTheMenu) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("d"));  // dumps go into a folder that exists
    dir.Write("run.txt", R"(1 dump d/splash.json
4 dump d/logo.json
7 dump d/loading_splash.json
11 dump d/loading_bar.json
14 dump d/menu.json
14.2 click "Canvas/Menu Panel/Play"
15.5 dump d/menu_loading.json
21 dump d/game.json
21.2 key Escape
21.5 dump d/paused.json
21.6 click "Game Menu Canvas/Menu Panel/Box/Main Menu"
21.7 dump d/leaving.json
22 click "AdStandIn Card/Backdrop/Close"
25 dump d/back.json
25.1 quit
)");
    // The configuration's fetch fails at once (a closed port), whatever the machine's name
    // service does, so the game's AdMob front-end has the offline identifiers by then.
    int rc = RunGame("--headless --network lan --probe-url http://127.0.0.1:1/ --config-url http://127.0.0.1:1/ --script run.txt", dir);
    std::string err;
    {
        std::ifstream in(dir.File("stderr.txt"));
        err.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(rc, 0) << err;

    Json splash = Dump(dir, "d/splash.json");
    EXPECT_EQ(splash["scene"], "Splash") << err;
    EXPECT_FALSE(Active(splash, "Canvas/Offline Notice"));
    EXPECT_FALSE(Active(splash, "Canvas/Config Status")) << "the objects tagged json are hidden";
    EXPECT_TRUE(Active(splash, "Canvas/Route Note")) << "the forced route report says so on screen";
    EXPECT_EQ(Dump(dir, "d/logo.json")["scene"], "SplashLogo");

    Json ls = Dump(dir, "d/loading_splash.json");
    EXPECT_EQ(ls["scene"], "SplashLoading");
    EXPECT_FALSE(Active(ls, "Canvas/Loading Panel")) << "the splash shows first";
    Json bar = Dump(dir, "d/loading_bar.json");
    EXPECT_EQ(bar["scene"], "SplashLoading");
    EXPECT_TRUE(Active(bar, "Canvas/Loading Panel"));
    const Json* progress = Field(bar, "Loader", "SplashScreenWithLoading", "loadingProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_GT(progress->get<double>(), 0.3);
    EXPECT_LE(progress->get<double>(), 0.9);
    const Json* tip = Field(bar, "Canvas/Loading Panel/Tip", "Text", "text");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->get<std::string>().rfind("Tip:", 0), 0u) << *tip;

    Json menu = Dump(dir, "d/menu.json");
    EXPECT_EQ(menu["scene"], "MainMenu");
    EXPECT_EQ(*Field(menu, "Canvas/Title", "Text", "text"), "CRATERTOWN") << "typed out by now";
    EXPECT_FALSE(Active(menu, "Canvas/Loading Panel"));
    Json ml = Dump(dir, "d/menu_loading.json");
    EXPECT_EQ(ml["scene"], "MainMenu");
    EXPECT_TRUE(Active(ml, "Canvas/Loading Panel")) << "Play shows the loading panel";

    Json game = Dump(dir, "d/game.json");
    EXPECT_EQ(game["scene"], "MainGame");
    EXPECT_FALSE(Active(game, "Game Menu Canvas/Menu Panel"));
    EXPECT_FALSE(Active(game, "Loader/Panel"));
    Json paused = Dump(dir, "d/paused.json");
    EXPECT_TRUE(Active(paused, "Game Menu Canvas/Menu Panel")) << "Escape opens the game menu";
    EXPECT_EQ(*Field(paused, "Game Menu", "GameMenu", "open"), true);
    Json leaving = Dump(dir, "d/leaving.json");
    EXPECT_TRUE(Active(leaving, "Loader/Panel")) << "the kept loader shows its bar on the way back";
    EXPECT_NE(Find(leaving, "AdStandIn Card"), nullptr) << "behind an interstitial, which the script closes";
    Json back = Dump(dir, "d/back.json");
    EXPECT_EQ(back["scene"], "MainMenu");
    EXPECT_EQ(Find(back, "Loader"), nullptr) << "the loader is gone after its one load";
}

// The game menu's Restart and Main Menu show an interstitial first, and the test card stays up
// over the scene change. Started straight in the game, the ad front-ends are made before the
// configuration has its identifiers, so the first Restart finds no ad; the restarted game's
// AdMob front-end has the offline identifiers, so the next Restart and Main Menu get AdMob's ad,
// which stops the clock: the restarted game waits behind it, and the menu comes only once the ad
// is closed.
TEST(AppFlow, GameMenuButtonsShowAnInterstitialThatOutlastsTheSceneChange) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("d"));
    dir.Write("ads.json", R"({"admob": {"initDelay": 0.1, "loadDelay": 0.2, "length": 30},
                              "unity": {"initDelay": 0.1, "loadDelay": 0.2, "length": 30}})");
    // The first Restart comes well after the configuration's fetch (to a closed port) has failed,
    // so that the game it starts has the offline identifiers.
    dir.Write("run.txt", R"(3 key Escape
3.2 click "Game Menu Canvas/Menu Panel/Box/Restart"
3.5 dump d/first.json
4 key Escape
4.2 click "Game Menu Canvas/Menu Panel/Box/Restart"
5 dump d/restarted.json
5.1 click "AdStandIn Card/Backdrop/Close"
5.3 dump d/closed.json
6 key Escape
6.2 click "Game Menu Canvas/Menu Panel/Box/Main Menu"
9 dump d/behind.json
9.1 click "AdStandIn Card/Backdrop/Close"
11 dump d/menu.json
11.1 quit
)");
    int rc = RunGame("--headless --scene MainGame --config-url http://127.0.0.1:1/ --ads-standin ads.json --script run.txt", dir);
    std::string err;
    {
        std::ifstream in(dir.File("stderr.txt"));
        err.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(rc, 0) << err;
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("[PriorityAds] Tidak ada iklan yang siap ditampilkan."), 1) << err;
    EXPECT_EQ(count("[PriorityAds] Menampilkan AdMob Interstitial..."), 2);
    EXPECT_EQ(count("AdMob Interstitial opened."), 2);
    EXPECT_EQ(count("AdMob Interstitial closed."), 2);

    Json first = Dump(dir, "d/first.json");
    EXPECT_EQ(first["scene"], "MainGame");
    EXPECT_EQ(Find(first, "AdStandIn Card"), nullptr);
    EXPECT_FALSE(Active(first, "Game Menu Canvas/Menu Panel")) << "restarted without an ad";
    Json restarted = Dump(dir, "d/restarted.json");
    EXPECT_EQ(restarted["scene"], "MainGame");
    EXPECT_NE(Find(restarted, "AdStandIn Card"), nullptr) << "the ad is up over the restarted game";
    EXPECT_FALSE(Active(restarted, "Game Menu Canvas/Menu Panel"));
    EXPECT_EQ(restarted["timeScale"], 0) << "and the new game waits behind it";
    Json closed = Dump(dir, "d/closed.json");
    EXPECT_EQ(Find(closed, "AdStandIn Card"), nullptr);
    EXPECT_EQ(closed["timeScale"], 1);

    Json behind = Dump(dir, "d/behind.json");
    EXPECT_EQ(behind["scene"], "MainGame") << "the menu waits for AdMob's ad to be closed";
    EXPECT_NE(Find(behind, "AdStandIn Card"), nullptr);
    EXPECT_EQ(behind["timeScale"], 0);
    // Each game scene brings a loader that stays until it has served a load; the newest serves.
    std::string shown;
    for (auto& o : behind["objects"])
        if (o["path"] == "Loader/Panel/Text" && o["activeInHierarchy"].get<bool>())
            for (auto& c : o["components"])
                if (c["type"] == "Text") shown = c["fields"]["text"];
    EXPECT_EQ(shown, "Loading 100%") << "the loader waits at the end of its bar";
    Json menu = Dump(dir, "d/menu.json");
    EXPECT_EQ(menu["scene"], "MainMenu");
    EXPECT_EQ(Find(menu, "AdStandIn Card"), nullptr);
    EXPECT_EQ(menu["timeScale"], 1);
}

TEST(AppFlow, OfflineTheFirstSplashWaitsWithItsNotice) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("d"));
    dir.Write("run.txt", "12 dump d/still.json\n12.1 quit\n");
    int rc = RunGame("--headless --network offline --probe-url http://127.0.0.1:1/ --script run.txt", dir);
    ASSERT_EQ(rc, 0);
    Json d = Dump(dir, "d/still.json");
    EXPECT_EQ(d["scene"], "Splash");
    EXPECT_TRUE(Active(d, "Canvas/Offline Notice"));
}

}  // namespace
}  // namespace ct
