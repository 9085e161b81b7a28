// The camera demonstration scene drawn by Mesa's software OpenGL: its panel's label shows the
// green and red spans of its rich text, and its emoji are drawn in colour.
#include <gtest/gtest.h>

#include <memory>

#include "platform/render.h"
#include "platform/ui.h"
#include "support/Offscreen.h"

namespace ct::test {

namespace {

struct Counts {
    int green = 0, red = 0, colourful = 0;
};

Counts CountIn(const Texture2D& shot, Rect r) {
    Counts c;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            Color p = shot.GetPixel(x, y);
            if (p.g > 0.55f && p.r < 0.35f && p.b < 0.35f) ++c.green;
            if (p.r > 0.6f && p.g < 0.3f && p.b < 0.3f) ++c.red;
            float mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
            if (mx - mn > 0.35f) ++c.colourful;
        }
    return c;
}

}  // namespace

TEST(DemoPanelScreenshotTest, LabelSpansAndEmojiAreDrawnInColour) {
    WorldOptions wo;
    wo.logToStderr = false;
    World world(wo);
    RenderService& render = world.GetService<RenderService>();
    ASSERT_TRUE(render.OpenWindow(test::Offscreen(1280, 720))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    world.LoadSceneNow("scenes/CameraDemo.json");
    world.Step(1.0f / 60.0f);
    world.Step(1.0f / 60.0f);
    std::shared_ptr<Texture2D> shot = render.ReadPixels();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 1280);

    GameObject* counter = world.FindByPath("Canvas/Panel/Counter");
    ASSERT_TRUE(counter);
    Rect label = counter->GetComponent<RectTransform>()->screenRect();
    Counts all = CountIn(*shot, label);
    EXPECT_GT(all.green, 30) << "the green span";
    EXPECT_GT(all.red, 30) << "the red span";

    // The label starts with an emoji: the first em of it is drawn in colour, where plain text
    // would be one flat tint.
    float em = static_cast<float>(counter->GetComponent<Text>()->fontSize);
    Rect emoji{label.x, label.y, em * 1.1f, label.height};
    int emojiColour = CountIn(*shot, emoji).colourful;
    Rect plain{label.x + em * 2, label.y, em * 4, label.height};  // "House Destroyed", white text
    int plainColour = CountIn(*shot, plain).colourful;
    EXPECT_GT(emojiColour, 40) << "the emoji in colour";
    EXPECT_LT(plainColour, 10) << "plain text in one tint";

    // The panel behind the label is its own dark colour, not the scene.
    Color bg = shot->GetPixel(static_cast<int>(label.xMax()) - 4, static_cast<int>(label.y) + 2);
    EXPECT_LT(bg.r + bg.g + bg.b, 0.9f);
}

}  // namespace ct::test
