// The loading screens and menus: pacing, the held switch, the loader kept across loads.
#include "FlowFixture.h"
#include "app/flow/GameManager.h"
#include "app/flow/LoadingSystem.h"
#include "app/flow/LoadingText.h"
#include "app/flow/MainMenu.h"
#include "app/flow/SplashScreenWithLoading.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

// Runs the loading screens and managers in a small world whose scenes are written as JSON by the
// tests themselves. The fixtures' `Make` methods write a start scene and a target scene, set the
// build list and load the first; the tests then step frames until the active scene changes. What
// they check is mostly timing: when the panel appears, how far the bar may go and in which frame
// the switch comes. Objects are looked up by path, so a lookup finds them just as long as their
// scene, or the kept loader, is there.
struct Rounding {
    float progress;
    const char* text;
};

class Percentages : public ::testing::TestWithParam<Rounding> {};

TEST_P(Percentages, HalvesGoToTheEvenNeighbour) { EXPECT_EQ(PercentageText(GetParam().progress), GetParam().text); }

// 12.5 % lies halfway and goes down to the even 12, where rounding half up would give 13; 13.5 %
// goes up to 14. 0.996 already reads as 100%, so the text can be full before the value is.
INSTANTIATE_TEST_SUITE_P(Cases, Percentages,
                         ::testing::Values(Rounding{0.125f, "12%"}, Rounding{0.135f, "14%"}, Rounding{0, "0%"},
                                           Rounding{0.9f, "90%"}, Rounding{0.994f, "99%"}, Rounding{0.996f, "100%"}));

// One object without the enclosing brackets, because each `Make` puts it first in a list of its
// own. The component fields refer to these objects by full path, so renaming one here breaks the
// scenes below.
const char* LOADING_PANEL = R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"type": "RectTransform"}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Slider", "fields": {"fillRect": "Canvas/Panel/Bar/Fill"}}],
       "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      {"name": "Percent", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Tip", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "as authored"}}]},
      {"name": "Fact", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})";

// A scene of `n` objects: big enough to take frames to build, one object a frame.
std::string ManyObjects(int n, const std::string& first) {
    // The first object is written before the loop, which therefore starts at 1: for 3 the list is
    // `first`, "O", "O". The distinct first name lets a test tell that this scene has arrived.
    std::string s = "[{\"name\": \"" + first + "\"}";
    for (int i = 1; i < n; ++i) s += ",{\"name\": \"O\"}";
    return s + "]";
}

class SplashLoading : public FlowTest {
protected:
    // `fields` is pasted in after a comma, as bare members without braces, so it must hold at
    // least one member or the scene is not valid JSON.
    SplashScreenWithLoading* Make(const std::string& fields) {
        Scene("Splash", std::string("[") + LOADING_PANEL + R"(, {"name": "Loader", "components": [{"type": "SplashScreenWithLoading",
            "fields": {"loadingPanel": "Canvas/Panel", "loadingBar": "Canvas/Panel/Bar", "percentageText": "Canvas/Panel/Percent",
                       "loadingTipText": "Canvas/Panel/Tip", "gameDataText": "Canvas/Panel/Fact", )" + fields + "}}]}]");
        Scene("Next", ManyObjects(5, "InNext"));
        // The order matters: the splash screen goes on to the scene that follows its own in this
        // list.
        w->SetBuildList({"scenes/Splash.json", "scenes/Next.json"});
        w->LoadSceneNow("scenes/Splash.json");
        return Path("Loader")->GetComponent<SplashScreenWithLoading>();
    }
};

TEST_F(SplashLoading, TheBarNeverPassesNinetyAndTheSwitchWaitsForDelayPlusMinimumTime) {
    auto* s = Make(R"("splashDelay": 3.5, "minLoadingTime": 3, "loadingBarColor": [0, 0, 1, 1],
                      "loadingTips": ["tip A", "tip B"], "gameDataFacts": ["fact A"])");
    Slider* bar = Path("Canvas/Panel/Bar")->GetComponent<Slider>();
    Text* pct = Path("Canvas/Panel/Percent")->GetComponent<Text>();
    Step();
    EXPECT_FALSE(Path("Canvas/Panel")->activeSelf()) << "hidden while the splash shows";
    // Starts at one frame because a step has already run above.
    float t = DT, maxBar = 0;
    // The scene is tested before each pass, so `bar` and `s` are not touched once the splash scene
    // is gone. The 20 s bound ends the loop if the switch never comes.
    while (w->activeScene().name == "Splash" && t < 20) {
        maxBar = std::max(maxBar, bar->value());
        EXPECT_LE(s->progressShown(), 0.9f + 1e-6f);
        Step();
        t += DT;
    }
    EXPECT_EQ(w->activeScene().name, "Next");
    // 3.5 s of delay plus 3 s of loading make 6.5 s; the small tolerance absorbs the error of
    // summing DT in floats.
    EXPECT_GE(t, 6.5f - 1e-3f) << "no sooner than splashDelay + minLoadingTime";
    EXPECT_LT(t, 6.5f + 0.2f) << "a fast load goes as soon as it may";
    EXPECT_LE(maxBar, 0.9f + 1e-6f);
    // Keeps the upper limit from being met by a bar that never moved.
    EXPECT_GT(maxBar, 0.8f);
    (void)pct;
}

TEST_F(SplashLoading, PanelShowsAfterTheDelayWithItsColourAndTexts) {
    Make(R"("splashDelay": 1, "minLoadingTime": 3, "loadingBarColor": [0, 0, 1, 1], "loadingTips": ["tip A", "tip B"],
            "gameDataFacts": ["fact A"])");
    // Two frames past the delay, so the check does not hang on the exact frame in which the panel
    // appears.
    Run(1 + 2 * DT);
    EXPECT_TRUE(Path("Canvas/Panel")->activeSelf());
    EXPECT_EQ(Path("Canvas/Panel/Bar/Fill")->GetComponent<Image>()->color, Color(0, 0, 1, 1));
    std::string tip = Path("Canvas/Panel/Tip")->GetComponent<Text>()->text;
    EXPECT_TRUE(tip == "tip A" || tip == "tip B") << tip;
    EXPECT_EQ(Path("Canvas/Panel/Fact")->GetComponent<Text>()->text, "fact A");
    // About 2.5 s in all, still short of the 4 s of delay plus minimum time, so the splash scene
    // and its labels are there to read.
    Run(1.5f);
    std::string shown = Path("Canvas/Panel/Percent")->GetComponent<Text>()->text;
    EXPECT_EQ(shown, PercentageText(Path("Canvas/Panel/Bar")->GetComponent<Slider>()->value()));
}

TEST_F(SplashLoading, EmptyListsLeaveTheLabelsAndTheLastSceneStaysWithAWarning) {
    Make(R"("splashDelay": 0.5, "minLoadingTime": 1)");
    // Replaces the list after the scene is loaded, which makes the running scene the last one. The
    // 3 s below outlast the 1.5 s of delay and minimum time, so the switch has come due and found
    // no target.
    w->SetBuildList({"scenes/Splash.json"});
    Run(3);
    EXPECT_EQ(Path("Canvas/Panel/Tip")->GetComponent<Text>()->text, "as authored");
    EXPECT_TRUE(w->log.Contains("No next scene available! Current scene is the last one in build settings.", LogLevel::Warning));
    EXPECT_EQ(w->activeScene().name, "Splash");
    EXPECT_TRUE(Path("Canvas/Panel")->activeSelf()) << "it stays on its loading panel";
}

class MenuLoading : public FlowTest {
protected:
    // `gameObjects` sets the size of the target scene and with it how long the load can take. A
    // test that wants one object a frame sets the world's load slice before it starts the load.
    MainMenu* Make(int gameObjects) {
        Scene("MainMenu", std::string("[") + LOADING_PANEL + R"(, {"name": "Menu", "components": [{"type": "MainMenu",
            "fields": {"loadingPanel": "Canvas/Panel", "loadingBar": "Canvas/Panel/Bar", "percentageText": "Canvas/Panel/Percent",
                       "loadingTipText": "Canvas/Panel/Tip", "minLoadingTime": 3, "loadingTips": ["one"]}}]}])");
        Scene("MainGame", ManyObjects(gameObjects, "InGame"));
        w->SetBuildList({"scenes/MainMenu.json", "scenes/MainGame.json"});
        w->LoadSceneNow("scenes/MainMenu.json");
        Step();
        return Path("Menu")->GetComponent<MainMenu>();
    }
    // Looks the slider up afresh on each call and needs the menu scene to be active: without the
    // object there is nothing to read.
    float Bar() { return Path("Canvas/Panel/Bar")->GetComponent<Slider>()->value(); }
};

TEST_F(MenuLoading, AFastLoadSwitchesInTheFrameTheBarReachesNinetyNine) {
    Make(5)->PlayGame();
    EXPECT_TRUE(Path("Canvas/Panel")->activeSelf());
    EXPECT_EQ(Path("Canvas/Panel/Percent")->GetComponent<Text>()->text, "0%");
    float t = 0, last = 0;
    while (w->activeScene().name == "MainMenu" && t < 20) {
        // Taken before the step, so after the loop it holds the bar as it stood one frame before
        // the switch.
        last = Bar();
        Step();
        t += DT;
    }
    EXPECT_EQ(w->activeScene().name, "MainGame");
    // The bar trails the 3 s ramp by about a fifth of a second (the smoothing of 5 per second).
    EXPECT_GT(t, 3.2f) << "3 s of pacing plus the smoothing lag";
    EXPECT_LT(t, 3.6f);
    EXPECT_LT(last, 0.99f) << "below 99 % one frame before: the switch follows in the frame it gets there";
    // With the check above, this pins the bar between 0.98 and 0.99 in the frame before, so a
    // switch that came early from a lower value fails.
    EXPECT_GT(last, 0.98f);
}

TEST_F(MenuLoading, ASlowLoadHoldsTheBarAtTheRealProgress) {
    w->sceneLoadSliceSeconds = 0;  // one object a frame: 900 objects take 15 s
    MainMenu* m = Make(900);
    m->PlayGame();
    // Twice the minimum time of 3 s, so pacing no longer holds the bar back, while 360 frames are
    // far from enough for 900 objects.
    Run(6);
    ASSERT_EQ(w->activeScene().name, "MainMenu");
    // Read the real progress through a second look at the bar: it follows min(real, paced).
    float bar = Bar();
    EXPECT_LT(bar, 0.8f) << "the pacing time is over, the bar waits for the load";
    // 0.6 / 0.9 is about 0.667, so the bar must stand between that and 0.8.
    EXPECT_GT(bar, 0.6f / 0.9f);
    Run(1);
    // A bar stuck at one value would pass the two checks above, but not this one.
    EXPECT_GT(Bar(), bar) << "and moves with it";
    while (w->activeScene().name == "MainMenu") Step();
    EXPECT_NE(Path("InGame"), nullptr);
}

class Managers : public FlowTest {};

TEST_F(Managers, RestartReloadsTheActiveSceneAndMainMenuLoadsTheMenu) {
    Scene("MainGame", R"([{"name": "GM", "components": [{"type": "GameManager"}]}, {"name": "GM2", "components": [{"type": "GameManager"}]},
                          {"name": "Marker"}])");
    Scene("MainMenu", R"([{"name": "InMenu"}])");
    w->SetBuildList({"scenes/MainMenu.json", "scenes/MainGame.json"});
    w->LoadSceneNow("scenes/MainGame.json");
    Step();
    EXPECT_EQ(Path("GM2"), nullptr) << "a second GameManager removes its own object";
    ASSERT_TRUE(GameManager::Instance);
    // The rename marks the running copy. Without it "Marker" would be found after the restart even
    // if nothing had been reloaded.
    Path("Marker")->name = "Moved";
    GameManager::Instance->RestartGame();
    Step();
    EXPECT_EQ(w->activeScene().name, "MainGame");
    EXPECT_NE(Path("Marker"), nullptr) << "a fresh copy of the scene";
    ASSERT_TRUE(GameManager::Instance) << "the new scene brings its own";
    GameManager::Instance->MainMenu();
    Step();
    EXPECT_EQ(w->activeScene().name, "MainMenu");
    // The menu scene has no GameManager, so `Instance` must test false once the game scene is
    // gone, not keep pointing at the old object.
    EXPECT_FALSE(GameManager::Instance);
}

TEST_F(Managers, TheLoaderServesOneLoadAndThenIsGone) {
    LoadingSystem::LoadScene(*w, "MainMenu");
    EXPECT_TRUE(w->log.Contains("LoadingSystem belum ada!", LogLevel::Error));
    // The same message is expected again at the end; left in the log, this first one would satisfy
    // that check by itself.
    w->log.Clear();
    // The bar and the text are children of the loader, so they stay with it across the switch and
    // can still be read in the new scene.
    Scene("Game", R"([{"name": "Loader", "components": [{"type": "LoadingSystem", "fields": {"progressBar": "Loader/Bar",
        "loadingText": "Loader/Text"}}], "children": [{"name": "Bar", "components": [{"type": "Slider"}]},
        {"name": "Text", "components": [{"type": "Text"}]}]}])");
    Scene("MainMenu", ManyObjects(3, "InMenu"));
    w->SetBuildList({"scenes/Game.json", "scenes/MainMenu.json"});
    w->LoadSceneNow("scenes/Game.json");
    Step();
    LoadingSystem::LoadScene(*w, "MainMenu");
    std::vector<std::string> texts;
    // Stops when the loader is gone, or after 120 frames (2 s). The text is read before each step,
    // as the step may destroy the loader along with its label.
    for (int i = 0; i < 120 && Path("Loader"); ++i) {
        texts.push_back(Path("Loader/Text")->GetComponent<Text>()->text);
        Step();
    }
    EXPECT_EQ(w->activeScene().name, "MainMenu");
    EXPECT_EQ(Path("Loader"), nullptr) << "the loader destroys itself once its load is done";
    // Searched among all the collected texts, since the label no longer exists to be asked.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Loading 100%"), texts.end());
    // "Game" is in the build list, so the error can be put down to the absent loader and not to an
    // unknown scene.
    LoadingSystem::LoadScene(*w, "Game");
    EXPECT_TRUE(w->log.Contains("LoadingSystem belum ada!", LogLevel::Error));
}

}  // namespace
}  // namespace ct::test
