// The rewards of the real game scene: the button opens the panel, both claims reach the catalogue,
// and what was claimed stays claimed in the next run; the panel is drawn with software OpenGL.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bombing/BombUIManager.h"
#include "meta/rewards/DailyRewardManager.h"
#include "meta/rewards/WeeklyRewardManager.h"
#include "platform/clock.h"
#include "platform/core.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/Offscreen.h"
#include "support/TempDir.h"

using namespace ct;

namespace {

// Each Game loads the real scene over a given data folder and instant, and the tests reach its
// objects by path, click them through the event system and check the outcome. Building a second
// Game on the same folder stands for the next run. One test follows claims across three runs; the
// other opens a window and compares colours in the drawn panel. The paths come from the scene
// file, so renaming or moving an object there breaks the lookups here.
const std::string ASSETS = std::string(CT_SOURCE_DIR) + "/assets";
const std::string PANEL = "Canvas/Rewards/Rewards Panel";

struct Game {
    std::unique_ptr<World> world;
    // Folder, clock and window are all ready before the scene loads, because its components read
    // the saved claims and the time when they set up.
    explicit Game(const test::TempDir& data, DateTime utc, bool draw = false) {
        WorldOptions o;
        o.assetsRoot = ASSETS;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        world->settings["data-dir"] = data.path().string();
        world->GetService<Clock>().SetNow(utc);
        world->GetService<Clock>().SetLocalZone("UTC");
        if (draw) {
            // EXPECT and not ASSERT, since a GoogleTest ASSERT returns from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(world->GetService<RenderService>().OpenWindow(test::Offscreen(1280, 720)));
        }
        world->LoadSceneNow("scenes/MainGame.json");
        Step(3);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
    }
    // Returns false when the path leads nowhere or the event system does not deliver the click.
    // After a click one frame runs, so callers can check the effect at once.
    bool Click(const std::string& path) {
        GameObject* go = world->FindByPath(path);
        if (!go || !world->GetService<EventSystem>().Click(go)) return false;
        Step(1);
        return true;
    }
    // The result of the lookup is used unchecked: a path missing from the scene crashes the test
    // instead of failing it.
    Button* DayButton(int day) { return world->FindByPath(PANEL + "/Weekly/Day " + std::to_string(day))->GetComponent<Button>(); }
    Button* Claim() { return world->FindByPath(PANEL + "/Daily/Claim")->GetComponent<Button>(); }
    BombUIManager* Catalogue() { return world->FindObjectOfType<BombUIManager>(); }
    // Asks for activity in the hierarchy, so the panel also counts as hidden when one of its
    // parents is switched off.
    bool PanelShown() { return world->FindByPath(PANEL)->activeInHierarchy(); }
};

}  // namespace

TEST(RewardsScene, ClaimsReachTheCatalogueAndStayClaimedInTheNextRun) {
    test::TempDir data;
    const DateTime noon = DateTime::FromCivil(2026, 12, 23, 12);
    {
        // The block ends this game before the next one opens the same folder.
        Game g(data, noon);
        EXPECT_FALSE(g.PanelShown());
        ASSERT_TRUE(g.Click("Canvas/Rewards/Rewards Button"));
        EXPECT_TRUE(g.PanelShown());
        EXPECT_TRUE(g.DayButton(1)->IsInteractable());
        EXPECT_FALSE(g.DayButton(2)->IsInteractable());
        // Stock is compared with its value before the claim, so the scene's authored numbers can
        // change without breaking the test; the day's reward of 2 cannot.
        int before = g.Catalogue()->bombs[0].stock;
        ASSERT_TRUE(g.Click(PANEL + "/Weekly/Day 1"));
        EXPECT_EQ(g.Catalogue()->bombs[0].stock, before + 2);
        EXPECT_TRUE(g.world->FindByPath(PANEL + "/Reward Popup")->activeSelf());
        ASSERT_TRUE(g.Click(PANEL + "/Reward Popup/OK"));
        EXPECT_FALSE(g.world->FindByPath(PANEL + "/Reward Popup")->activeSelf());

        auto* field = g.world->FindByPath(PANEL + "/Daily/Amount")->GetComponent<InputField>();
        field->SetText("3");
        // Option 1 is the second bomb, hence the check on bombs[1] below.
        g.world->FindByPath(PANEL + "/Daily/Bomb Dropdown")->GetComponent<Dropdown>()->SetValue(1);
        int second = g.Catalogue()->bombs[1].stock;
        ASSERT_TRUE(g.Claim()->IsInteractable());
        ASSERT_TRUE(g.Click(PANEL + "/Daily/Claim"));
        EXPECT_EQ(g.Catalogue()->bombs[1].stock, second + 3);
        EXPECT_FALSE(g.Claim()->IsInteractable());
        ASSERT_TRUE(g.Click(PANEL + "/Close"));
        EXPECT_FALSE(g.PanelShown());
    }
    {
        // 0.4 days after noon is 21:36 UTC, or 16:36 in New York: the same date for the daily
        // panel and for the calendar.
        Game g(data, noon.AddDays(0.4));
        ASSERT_TRUE(g.Click("Canvas/Rewards/Rewards Button"));
        for (int d = 1; d <= 7; ++d) EXPECT_FALSE(g.DayButton(d)->IsInteractable()) << d;
        EXPECT_FALSE(g.Claim()->IsInteractable());
    }
    // A day later both panels move on, the calendar from day 1 to day 2 and the daily text
    // likewise.
    Game g(data, noon.AddDays(1));
    ASSERT_TRUE(g.Click("Canvas/Rewards/Rewards Button"));
    EXPECT_TRUE(g.DayButton(2)->IsInteractable());
    EXPECT_FALSE(g.DayButton(1)->IsInteractable());
    EXPECT_TRUE(g.Claim()->IsInteractable());
    EXPECT_EQ(g.world->FindByPath(PANEL + "/Daily/Info")->GetComponent<Text>()->text,
              "🎁 Hari ke-2 dari 7\nKlik Claim untuk dapat reward!");
}

// The open panel as drawn: the dark calendar and claim boxes on the panel, today's day button in
// green beside the closed ones.
TEST(RewardsScene, ThePanelIsDrawn) {
    test::TempDir data;
    Game g(data, DateTime::FromCivil(2026, 12, 23, 12), true);
    ASSERT_TRUE(g.Click("Canvas/Rewards/Rewards Button"));
    // Gives the opened panel two more frames before the picture is read back.
    g.Step(2);
    auto shot = g.world->GetService<RenderService>().ReadPixels();
    ASSERT_NE(shot, nullptr);
    // Samples halfway across the rectangle but only 15% of its height from r.y: with y = 100 and
    // height 40 that is row 106, not the centre row 120.
    auto centre = [&](const std::string& path) {
        Rect r = g.world->FindByPath(path)->GetComponent<RectTransform>()->screenRect();
        return shot->GetPixel(static_cast<int>(r.center().x), static_cast<int>(r.y + r.height * 0.15f));
    };
    Color open = centre(PANEL + "/Weekly/Day 1");
    Color closed = centre(PANEL + "/Weekly/Day 2");
    // Channels run from 0 to 1, so green must lead red by about 25 steps of 255.
    EXPECT_GT(open.g, open.r + 0.1f) << "today's button is green";
    // Closed days are drawn with the disabled tint: paler and greyer than the open one.
    EXPECT_LT(std::fabs(closed.g - closed.r), std::fabs(open.g - open.r));
    // The data folder is new, so the daily claim is open as well and its button must be green.
    Color claim = centre(PANEL + "/Daily/Claim");
    EXPECT_GT(claim.g, claim.r + 0.1f);
}
