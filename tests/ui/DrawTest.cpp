// The interface drawn by Mesa's software OpenGL: fills, rounded corners and raw images land on
// the pixels their rectangles say.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/ui.h"
#include "support/Offscreen.h"

namespace ct::test {

namespace {

// A world with a small off-screen window, a black background and a canvas. Open must succeed
// before Add or Shot is used: Add hangs its elements under the canvas, which is null until then.
struct Drawn {
    World world{[] { WorldOptions o; o.logToStderr = false; return o; }()};
    GameObject* canvas = nullptr;

    bool Open() {
        // The window comes first, so a machine without software OpenGL fails here before any
        // object is made.
        if (!world.GetService<RenderService>().OpenWindow(test::Offscreen(320, 180))) return false;
        GameObject* cam = world.CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        Camera* c = cam->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = Color::Black();
        canvas = world.CreateGameObject("Canvas");
        // The same size as the window, so one canvas unit is one pixel and the tests can use the
        // same numbers for rectangles and for pixels.
        canvas->AddComponent<Canvas>()->referenceResolution = {320, 180};
        return true;
    }
    template <class G>
    G* Add(Rect r) {
        // Anchors and pivot all sit at the canvas's lower-left corner, so the position and size
        // are simply the rectangle's own, with y counted upwards.
        GameObject* go = world.CreateGameObject("Element", &canvas->transform);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return go->AddComponent<G>();
    }
    // Steps one frame so that elements added or changed since the last one are drawn, then reads
    // the picture back.
    std::shared_ptr<Texture2D> Shot() {
        world.Step(1.0f / 60.0f);
        return world.GetService<RenderService>().ReadPixels();
    }
};

// Allows a difference of just under 0.1 in each colour channel; alpha is not compared.
bool Near(Color a, Color b) { return std::fabs(a.r - b.r) < 0.1f && std::fabs(a.g - b.g) < 0.1f && std::fabs(a.b - b.b) < 0.1f; }

}  // namespace

// Puts four elements in separate areas of one picture and samples pixels on both sides of the
// edges that matter.
TEST(DrawTest, FillsCornersAndRawImages) {
    Drawn d;
    ASSERT_TRUE(d.Open()) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    auto* half = d.Add<Image>({20, 20, 100, 40});
    half->color = Color::Red();
    half->type = ImageType::Filled;
    half->fillMethod = FillMethod::Horizontal;
    // The element spans x 20 to 120, so half of it ends at x 70: the pixel at 40 is red and the
    // one at 100 is background.
    half->fillAmount = 0.5f;

    auto* round = d.Add<Image>({160, 20, 120, 80});
    round->color = Color::Blue();
    // The lower-left corner's arc is centred on (180, 40). Pixel (161, 21) lies about 26 away from
    // that, outside the radius of 20, while (220, 21) is on the straight part between two corners.
    round->cornerRadius = 20;

    auto* pie = d.Add<Image>({20, 100, 60, 60});
    pie->color = Color::Green();
    pie->type = ImageType::Filled;
    pie->fillMethod = FillMethod::Radial360;
    // The pie's centre is (50, 130), so the sample at (65, 145) is up and to the right, and (35,
    // 115) is down and to the left.
    pie->fillAmount = 0.25f;  // clockwise from the top: the upper-right quarter

    auto tex = std::make_shared<Texture2D>(2, 1, Color::White());
    tex->SetPixel(0, 0, Color(1, 1, 0, 1));
    tex->SetPixel(1, 0, Color(0, 1, 1, 1));
    // Without point filtering the two texels would blend, and the sample at x 170 would pick up
    // some of the yellow one.
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    auto* raw = d.Add<RawImage>({160, 120, 100, 40});
    raw->texture = tex;
    raw->uvRect = {0.5f, 0, 0.5f, 1};  // only the right-hand pixel

    auto shot = d.Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(Near(shot->GetPixel(40, 40), Color::Red()));
    EXPECT_TRUE(Near(shot->GetPixel(100, 40), Color::Black()));   // beyond the fill
    EXPECT_TRUE(Near(shot->GetPixel(220, 60), Color::Blue()));
    EXPECT_TRUE(Near(shot->GetPixel(161, 21), Color::Black()));   // the rounded-off corner
    EXPECT_TRUE(Near(shot->GetPixel(220, 21), Color::Blue()));    // the straight edge
    EXPECT_TRUE(Near(shot->GetPixel(65, 145), Color::Green()));   // upper right of the pie
    EXPECT_TRUE(Near(shot->GetPixel(35, 115), Color::Black()));   // lower left stays empty
    // Sampled near both ends: if the whole texture were shown, this left-hand pixel would be
    // yellow.
    EXPECT_TRUE(Near(shot->GetPixel(170, 140), Color(0, 1, 1, 1)));
    EXPECT_TRUE(Near(shot->GetPixel(250, 140), Color(0, 1, 1, 1)));
}

// Keeps the same world and elements while the window is replaced, so whatever the interface had on
// the old graphics context, glyphs included, has to be made afresh for the new one.
TEST(DrawTest, InterfaceIsDrawnAgainAfterTheWindowIsClosedAndReopened) {
    Drawn d;
    ASSERT_TRUE(d.Open()) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    d.Add<Image>({20, 20, 100, 60})->color = Color::Red();
    auto* label = d.Add<Text>({160, 20, 140, 60});
    label->text = "WWWW";
    label->fontSize = 48;
    label->color = Color::White();
    // Counts pixels by their green channel, which is high for the white text and zero for the
    // black background.
    auto bright = [](const Texture2D& t, Rect r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) n += t.GetPixel(x, y).g > 0.5f;
        return n;
    };
    auto first = d.Shot();
    ASSERT_TRUE(first);
    EXPECT_TRUE(Near(first->GetPixel(60, 50), Color::Red()));
    int glyphPixels = bright(*first, {160, 20, 140, 60});
    // Makes sure there is text to begin with; otherwise the equality at the end could hold with
    // zero on both sides.
    EXPECT_GT(glyphPixels, 50);

    auto& render = d.world.GetService<RenderService>();
    render.CloseWindow();
    ASSERT_TRUE(render.OpenWindow(test::Offscreen(320, 180)));
    auto again = d.Shot();
    ASSERT_TRUE(again);
    EXPECT_TRUE(Near(again->GetPixel(60, 50), Color::Red()));
    EXPECT_EQ(bright(*again, {160, 20, 140, 60}), glyphPixels);  // the glyphs came back too
}

}  // namespace ct::test
