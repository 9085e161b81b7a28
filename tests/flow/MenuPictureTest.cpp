// The main menu drawn by Mesa's software OpenGL off screen: the film plays behind it (two
// pictures a second apart differ there), the Play button is green and the panel is on top.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/video.h"
#include "support/Offscreen.h"

namespace ct::test {
namespace {

// Loads the main menu scene in a 640 by 360 off-screen window and judges it by pixels read back
// from the renderer. Two pictures are taken one second of world time apart. The mean colour change
// in the film area is compared with a limit and with the change in the panel area, and green
// pixels are counted where the Play button should be.
double Difference(const Texture2D& a, const Texture2D& b, Rect r) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); y += 2)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); x += 2) {
            Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            // The three channel differences are added: a pixel that differs by 0.1 in red alone
            // adds 0.1, not a third of it.
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            ++n;
        }
    // An empty rectangle gives 0 instead of a division by zero.
    return n ? sum / n : 0;
}

// Green must lead both other channels by 1.4 times: (0.3, 0.6, 0.3) counts because 0.42 < 0.6,
// while (0.5, 0.6, 0.5) does not because 0.7 > 0.6.
int Greens(const Texture2D& shot, Rect r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            Color p = shot.GetPixel(x, y);
            n += p.g > 0.45f && p.g > p.r * 1.4f && p.g > p.b * 1.4f;
        }
    return n;
}

TEST(MenuPicture, TheFilmMovesBehindTheMenu) {
    WorldOptions wo;
    wo.logToStderr = false;
    World w(wo);
    w.settings["network"] = "lan";
    w.settings["probe-url"] = "http://127.0.0.1:1/";
    RenderService& render = w.GetService<RenderService>();
    ASSERT_TRUE(render.OpenWindow(Offscreen(640, 360))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    w.LoadSceneNow("scenes/MainMenu.json");
    VideoPlayer* vp = w.FindObjectOfType<VideoPlayer>();
    ASSERT_NE(vp, nullptr);
    auto step = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
            // World time waits for the film here, so a slow decoder cannot leave both pictures
            // alike. step(0.5f) makes 30 such frames.
            if (vp->isPlaying()) vp->AwaitPicture(std::chrono::seconds(10));
            w.Step(1.0f / 60);
        }
    };
    step(0.5f);
    ASSERT_GT(vp->framesShown(), 0);
    auto first = render.ReadPixels();
    step(1);
    auto second = render.ReadPixels();
    ASSERT_TRUE(first && second);
    Rect film(380, 20, 240, 300);  // right of the menu panel: only the film is there
    EXPECT_GT(Difference(*first, *second, film), 0.02) << "a second later the picture has moved on";
    EXPECT_LT(Difference(*first, *second, Rect(60, 160, 120, 40)), Difference(*first, *second, film))
        << "the menu panel covers the film";
    Rect play = w.FindByPath("Canvas/Menu Panel/Play")->GetComponent<RectTransform>()->screenRect();
    // A button of 100 by 40 pixels needs more than 1200 green ones.
    EXPECT_GT(Greens(*second, play), static_cast<int>(play.width * play.height * 0.3f)) << "the Play button is drawn";
}

}  // namespace
}  // namespace ct::test
