// The script actions that play a person's input: taps, drags, keys and clicks through the
// event system, on real widgets.
#include <gtest/gtest.h>

#include <memory>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct::test {

// One button, centred at (200, 100) and 160 by 80 in size, counts its clicks, so a script's effect
// can be read from a single number.
class ScriptActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions wo;
        wo.logToStderr = false;
        world = std::make_unique<World>(wo);
        GameObject* c = world->CreateGameObject("Canvas");
        c->AddComponent<Canvas>();
        GameObject* b = world->CreateGameObject("Drop", &c->transform);
        auto* rt = b->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = {200, 100};
        rt->sizeDelta = {160, 80};
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }

    // Plays a script to its end, a frame at a time.
    void Play(const std::string& text) {
        ScriptPlayer player(ScriptEnv{*world, "", false}, ParseScript(text));
        // A finished player is not enough: a drag or hold it started may still be running in the
        // input service. The limit of 600 frames, ten seconds, stops a script that never ends.
        for (int i = 0; i < 600 && !(player.finished() && !world->GetService<Input>().scriptBusy()); ++i) {
            // Tick comes before Step so that input queued by the script is seen in the same pass.
            player.Tick();
            world->Step(1.0f / 60.0f);
        }
        for (int i = 0; i < 3; ++i) world->Step(1.0f / 60.0f);
    }

    std::unique_ptr<World> world;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ScriptActionTest, TapAndClickPressTheButtonUnlessItIsNotInteractable) {
    Play("0 tap 200 100\n0.2 click Canvas/Drop\n");
    EXPECT_EQ(clicks, 2);
    button->interactable = false;
    // The same script runs again on the disabled button, so an unchanged count of 2 shows that
    // both ways of pressing respect the flag.
    Play("0 tap 200 100\n0.2 click Canvas/Drop\n");
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptActionTest, BadLinesNameTheProblem) {
    // Play both parses and runs the script, so an error from either stage passes.
    EXPECT_THROW(Play("0 click Canvas/Nothing\n"), ScriptError);
    EXPECT_THROW(Play("0 key NoSuchKey\n"), ScriptError);
    EXPECT_THROW(Play("0 tap ten 20\n"), ScriptError);
    EXPECT_THROW(Play("0 tap-world 0 0 10\n"), ScriptError);  // no camera in this scene
}

TEST_F(ScriptActionTest, KeyAndDragReachInput) {
    auto& in = world->GetService<Input>();
    bool sawR = false, sawMove = false;
    // Played by hand instead of through Play, because the key's down edge has to be looked for
    // after each frame. Thirty frames, half a second, cover the 0.2 s drag.
    ScriptPlayer player(ScriptEnv{*world, "", false}, ParseScript("0 key R\n0 drag 10 10 300 10 0.2\n"));
    for (int i = 0; i < 30; ++i) {
        player.Tick();
        world->Step(1.0f / 60.0f);
        sawR = sawR || in.GetKeyDown(Key::R);
        sawMove = sawMove || (in.touchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Moved);
    }
    EXPECT_TRUE(sawR);
    EXPECT_TRUE(sawMove);
}

TEST_F(ScriptActionTest, TapWorldTapsWhereThePointShows) {
    GameObject* cam = world->CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform.SetPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    Camera* c = cam->GetComponent<Camera>();
    // The world point that shows at the button's centre.
    Vec3 onButton = c->ScreenToWorldPoint({200, 100, 10});
    // The point goes through text and back to the screen; six decimals keep it well inside the
    // button.
    Play("0 tap-world " + std::to_string(onButton.x) + " " + std::to_string(onButton.y) + " " + std::to_string(onButton.z) + "\n");
    EXPECT_EQ(clicks, 1);
}

}  // namespace ct::test
