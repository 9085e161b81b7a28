// The stand-in's test-ad card drawn by Mesa's software OpenGL: it covers the screen in the
// network's colour, with the yellow "TEST AD" title and the dark close button in the corner.
#include <gtest/gtest.h>

#include "platform/ads.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/Offscreen.h"

namespace ct::test {
namespace {

// Renders one interstitial card into an offscreen window and judges the picture by its pixels. The
// ad is loaded and shown through the AdMob service, two frames are stepped so that the card is
// drawn, and the frame is read back. Positions come from the card's own RectTransforms, so the
// object paths used here must match the names the card gives its objects.
TEST(AdCardPicture, CoversTheScreenAndCarriesItsMarks) {
    WorldOptions wo;
    wo.logToStderr = false;
    World world(wo);
    RenderService& render = world.GetService<RenderService>();
    ASSERT_TRUE(render.OpenWindow(Offscreen(1280, 720))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    AdMob& admob = world.GetService<AdMob>();
    // With no delay the ad can arrive within the three steps allowed below.
    admob.behaviour().defaults.loadDelay = 0;
    std::shared_ptr<AdMobInterstitialAd> loaded;
    admob.LoadInterstitial("unit", AdRequest{}, [&](std::shared_ptr<AdMobInterstitialAd> ad, std::shared_ptr<AdMobLoadError>) {
        loaded = ad;  // on the stand-in's thread, while the frame waits for it
    });
    // The bound makes a load that never arrives fail at the assertion instead of hanging the test.
    for (int i = 0; i < 3 && !loaded; ++i) world.Step(1.0f / 60.0f);
    ASSERT_TRUE(loaded);
    loaded->Show();
    world.Step(1.0f / 60.0f);
    world.Step(1.0f / 60.0f);
    std::shared_ptr<Texture2D> shot = render.ReadPixels();
    ASSERT_TRUE(shot);

    auto near = [](Color a, Color b) { return std::abs(a.r - b.r) < 0.08f && std::abs(a.g - b.g) < 0.08f && std::abs(a.b - b.b) < 0.08f; };
    const Color blue(0.10f, 0.32f, 0.72f);
    int blueCorners = 0;
    // The corner near (1260, 700) is left out because the close button sits there; a point midway
    // along the edge is the fourth sample.
    for (auto [x, y] : {std::pair{20, 20}, {1260, 20}, {20, 700}, {640, 20}})
        if (near(shot->GetPixel(x, y), blue)) ++blueCorners;
    EXPECT_EQ(blueCorners, 4) << "the backdrop fills the screen";

    GameObject* close = world.FindByPath("AdStandIn Card/Backdrop/Close");
    ASSERT_TRUE(close);
    Rect r = close->GetComponent<RectTransform>()->screenRect();
    EXPECT_GT(r.x, 1000);
    EXPECT_GT(r.y, 560);
    Color c = shot->GetPixel(static_cast<int>(r.x + 10), static_cast<int>(r.center().y));
    // The backdrop's channels add up to 0.10 + 0.32 + 0.72 = 1.14, so a missing button would fail
    // this limit.
    EXPECT_LT(c.r + c.g + c.b, 0.8f) << "the close button is dark";

    GameObject* title = world.FindByPath("AdStandIn Card/Backdrop/Panel/Title");
    ASSERT_TRUE(title);
    Rect t = title->GetComponent<RectTransform>()->screenRect();
    int yellow = 0;
    for (int y = static_cast<int>(t.y); y < static_cast<int>(t.yMax()); ++y)
        for (int x = static_cast<int>(t.x); x < static_cast<int>(t.xMax()); ++x) {
            Color p = shot->GetPixel(x, y);
            if (p.r > 0.8f && p.g > 0.65f && p.b < 0.4f) ++yellow;
        }
    EXPECT_GT(yellow, 500) << "the TEST AD title";
}

}  // namespace
}  // namespace ct::test
