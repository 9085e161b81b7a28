// F3 shows the frame overlay with the renderer's own counts, drawn on top of the scene.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/Offscreen.h"

namespace ct::test {

// Takes one world through three states, before the key, after the first F3 and after the second,
// and checks each by the overlay's visible flag and by a pixel read back from the offscreen
// window. The label is compared with the stats the renderer itself reports after the last step, so
// the test holds no expected counts of its own.
TEST(FrameStatsOverlay, F3ShowsTheRenderersCountsOnTopAndHidesThemAgain) {
    WorldOptions wo;
    wo.logToStderr = false;
    World w(wo);
    auto& input = w.GetService<Input>();
    auto& render = w.GetService<RenderService>();
    auto& overlay = w.GetService<FrameStatsOverlay>();
    ASSERT_TRUE(render.OpenWindow(test::Offscreen(640, 360))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    GameObject* cam = w.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    Camera* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color{0.9f, 0.9f, 0.9f, 1};
    cam->transform.SetPosition({0, 1, -5});
    for (int i = 0; i < 3; ++i) {
        GameObject* box = w.CreateGameObject("Box");
        box->transform.SetPosition({static_cast<float>(i) - 1, 1, 0});
        box->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
        box->AddComponent<MeshRenderer>();
    }
    w.Step(1.0f / 60);
    EXPECT_FALSE(overlay.visible());
    auto plain = render.ReadPixels();

    input.TapKey(Key::F3);
    // Twenty frames of 1/60 s give the overlay a third of a second to appear and fill its label
    // before it is read.
    for (int i = 0; i < 20; ++i) w.Step(1.0f / 60);
    ASSERT_TRUE(overlay.visible());
    ASSERT_NE(overlay.label(), nullptr);
    const std::string& text = overlay.label()->text;
    const RenderStats& s = render.stats();
    EXPECT_GT(s.drawCalls, 0);
    EXPECT_NE(text.find("draw calls " + std::to_string(s.drawCalls)), std::string::npos) << text;
    EXPECT_NE(text.find("triangles " + std::to_string(s.triangles)), std::string::npos) << text;
    EXPECT_NE(text.find("fps"), std::string::npos);
    // The panel darkens the top centre of the light background.
    auto shown = render.ReadPixels();
    // Row 352 of 360 is near the top, as y counts up from the bottom. The background is 0.9, so
    // above 0.8 means bare background and below 0.6 means the panel lies over it.
    EXPECT_GT(plain->GetPixel(320, 352).r, 0.8f);
    EXPECT_LT(shown->GetPixel(320, 352).r, 0.6f);

    input.TapKey(Key::F3);
    for (int i = 0; i < 3; ++i) w.Step(1.0f / 60);
    EXPECT_FALSE(overlay.visible());
    EXPECT_GT(render.ReadPixels()->GetPixel(320, 352).r, 0.8f);
}

}  // namespace ct::test
