// The generated models and textures drawn by the game's renderer (Mesa software OpenGL, off
// screen), read back pixel by pixel: textures land on the faces they were painted for, openings
// are open, and the target marker faces the sky when spawned as the game spawns it.
#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "support/Offscreen.h"

namespace ct {
namespace {

constexpr int W = 320, H = 240;

// A test places a camera and models, calls Draw to render and read back one frame, then looks up
// colours with At at points given in world space.
class ContentPicture : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        render = &world->GetService<RenderService>();
        // A failed assertion here keeps the test body from running, so the tests can rely on an
        // open window.
        ASSERT_TRUE(render->OpenWindow(test::Offscreen(W, H))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    }
    // Fog is off and the ambient light is white, so the colours come from the textures. Pure blue
    // marks the pixels where nothing was drawn. A second call makes the new camera the one At
    // projects with.
    void Camera_(Vec3 pos, Vec3 at) {
        GameObject* go = world->CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform.SetPosition(pos);
        go->transform.LookAt(at);
        camera = go->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0, 0, 1, 1};
        camera->fogDensity = 0;
        camera->ambientColor = {1, 1, 1, 1};
    }
    // Unlit by default, so a colour can be compared without regard to the angle of the light.
    GameObject* Model(const std::string& mesh, const std::string& texture, Vec3 pos, Quat rot = Quat::Identity(),
                      const std::string& shader = "Unlit") {
        GameObject* go = world->CreateGameObject(mesh);
        go->transform.SetPositionAndRotation(pos, rot);
        go->AddComponent<MeshFilter>()->sharedMesh = world->assets.Load<Mesh>("meshes/" + mesh + ".json");
        auto mat = std::make_shared<Material>(shader);
        mat->SetMainTexture(world->assets.Load<Texture2D>("textures/" + texture + ".png"));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
        return go;
    }
    // Averages the 3 × 3 pixels around the projected point, so one odd pixel does not decide. Draw
    // must have run since the camera was last changed, and the point must lie inside the picture.
    Color At(Vec3 p) {
        Vec3 s = camera->WorldToScreenPoint(p);
        Color sum{0, 0, 0, 0};
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum = sum + shot->GetPixel(static_cast<int>(s.x) + i, static_cast<int>(s.y) + j);
        return sum * (1.0f / 9);
    }
    void Draw() {
        // The step comes first, so that the objects just created are in the frame that is read
        // back.
        world->Step(1.0f / 60);
        shot = render->ReadPixels();
        ASSERT_NE(shot, nullptr);
    }
    static bool IsBackground(Color c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }

    std::unique_ptr<World> world;
    RenderService* render = nullptr;
    Camera* camera = nullptr;
    std::shared_ptr<Texture2D> shot;
};

TEST_F(ContentPicture, AWindowWallShowsBrickAroundAnOpenWindow) {
    Camera_({0, 1.5f, -6}, {0, 1.5f, 0});
    Model("wall_window", "brick", {0, 0, 0});
    Draw();
    EXPECT_TRUE(IsBackground(At({0, 1.5f, 0}))) << "the window opening is see-through";
    // The wall is 0.2 thick around z = 0, so its face towards this camera is at z = -0.1 and the
    // one seen from behind at z = 0.1.
    Color brick = At({-1.4f, 1.5f, -0.1f});
    EXPECT_GT(brick.r, brick.b + 0.15f) << "brick is red-brown";
    EXPECT_FALSE(IsBackground(At({1.4f, 0.5f, -0.1f})));
    // The back of the wall is drawn too (seen from behind it is a wall, not a hole).
    camera->gameObject()->SetActive(false);
    Camera_({0, 1.5f, 6}, {0, 1.5f, 0});
    Draw();
    EXPECT_FALSE(IsBackground(At({-1.4f, 1.5f, 0.1f})));
}

TEST_F(ContentPicture, TheMarkerSpawnedTurnedAboutXFacesTheSky) {
    // A hair off the vertical, because LookAt straight down would have no definite up direction.
    Camera_({0, 8, -0.01f}, {0, 0, 0});
    Model("target_marker", "marker", {0, 0, 0}, Quat::Euler({90, 0, 0}));
    Draw();
    // The ring is hit at radius 1.42. The point (0.8, 0.8) used below has radius 1.13 and falls in
    // the gap, where the blue background stands in for the ground.
    Color ring = At({1.42f, 0, 0});
    EXPECT_FALSE(IsBackground(ring)) << "the ring is seen from above";
    EXPECT_GT(ring.r, 0.5f) << "in its warm colours";
    EXPECT_TRUE(IsBackground(At({0.8f, 0, 0.8f}))) << "between the rings the ground shows";
}

TEST_F(ContentPicture, TheCarHasGlassWindowsAndPaintedBody) {
    Camera_({-6, 1.3f, 0}, {0, 1.0f, 0});
    Model("car_body", "car_paint", {0, 0, 0});
    Draw();
    // Both points lie on the side at negative x, which faces the camera; the glass is sampled
    // higher up than the paint.
    Color glass = At({-0.8f, 1.25f, -0.5f});
    Color paint = At({-0.9f, 0.7f, 0.0f});
    EXPECT_LT(glass.r + glass.g + glass.b, 1.4f) << "side windows are dark glass";
    EXPECT_GT(glass.b, glass.r) << "with a blue tint";
    EXPECT_GT(paint.r + paint.g + paint.b, 2.0f) << "the body takes the light paint a material colour tints";
}

}  // namespace
}  // namespace ct
