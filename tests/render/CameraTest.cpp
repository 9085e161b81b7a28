// Cameras: the main camera, screen points and rays, and the picture size with and without a window.
#include "RenderFixture.h"

namespace ct::test {
namespace {

// Checks how the main camera is chosen, that the conversions between world, viewport and screen
// undo one another, and that projected positions match drawn pixels. The first two tests need no
// window: NewWorld gives them a quiet world, which the caller must own, and the camera then
// reports 1280 by 720. The later tests draw through the fixture and read the picture back.
World* NewWorld() {
    WorldOptions o;
    o.logToStderr = false;
    return new World(o);
}

TEST(Camera, MainIsTheTaggedEnabledCameraElseTheFirstEnabled) {
    std::unique_ptr<World> w(NewWorld());
    EXPECT_EQ(Camera::main(*w), nullptr);
    Camera* plain = w->CreateGameObject("Plain")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(*w), plain);
    GameObject* tagged = w->CreateGameObject("Tagged");
    tagged->SetTag("MainCamera");
    // The tagged camera wins although it was created second.
    Camera* main = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(*w), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::main(*w), plain);
    main->SetEnabled(true);
    // Enabled again first, so that this fallback comes from the inactive object alone and not from
    // the disabled component.
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(*w), plain);
}

TEST(Camera, ScreenPointsAndRaysAgreeInBothProjections) {
    std::unique_ptr<World> w(NewWorld());
    GameObject* go = w->CreateGameObject("Cam");
    go->transform.SetPosition({3, 10, -4});
    go->transform.SetRotation(Quat::Euler(60, 20, 0));
    Camera* cam = go->AddComponent<Camera>();
    EXPECT_EQ(cam->pixelWidth(), 1280);
    EXPECT_EQ(cam->pixelHeight(), 720);
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        cam->orthographic = ortho;
        Ray centre = cam->ScreenPointToRay({640, 360, 0});
        EXPECT_NEAR(Vec3::Dot(centre.direction, go->transform.forward()), 1.0f, 1e-4f);
        Vec3 target{5, 0, 7};
        Vec3 s = cam->WorldToScreenPoint(target);
        Ray r = cam->ScreenPointToRay(s);
        // The ray through the point's pixel passes through the point.
        Vec3 toTarget = target - r.origin;
        // The length of toTarget along the ray gives the ray's nearest point to the target, so
        // what remains is the distance by which the ray misses.
        float along = Vec3::Dot(toTarget, r.direction);
        EXPECT_LT((r.GetPoint(along) - target).Magnitude(), 1e-2f);
        // s still carries its depth in z; a pixel alone would fit a whole line of points.
        EXPECT_LT((cam->ScreenToWorldPoint(s) - target).Magnitude(), 1e-2f);
        Vec3 v = cam->WorldToViewportPoint(target);
        EXPECT_NEAR(v.x * 1280, s.x, 1e-2f);
    }
    // Bottom-left pixels are the bottom-left of the view.
    cam->orthographic = false;
    Ray corner = cam->ScreenPointToRay({0, 0, 0});
    EXPECT_LT(Vec3::Dot(corner.direction, go->transform.right()), 0);
    EXPECT_LT(Vec3::Dot(corner.direction, go->transform.up()), 0);
}

class CameraWithWindow : public RenderFixture {};

TEST_F(CameraWithWindow, PixelSizeIsThePicturesAndWhatItProjectsIsWhereItIsDrawn) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    EXPECT_EQ(camera->pixelWidth(), W);
    EXPECT_EQ(camera->pixelHeight(), H);
    MakeMesh("Dot", Mesh::Cube({0.3f, 0.3f, 0.3f}), {1.2f, -0.7f, 0}, Mat("Unlit", Color::Red()));
    auto shot = Frame();
    Vec3 s = camera->WorldToScreenPoint({1.2f, -0.7f, 0});
    EXPECT_GT(Around(*shot, static_cast<int>(s.x), static_cast<int>(s.y), 1).r, 0.9f);
    // The dot is off centre, so its mirror image across the picture must be dark; a flipped
    // picture would fail here.
    EXPECT_LT(Around(*shot, W - static_cast<int>(s.x), static_cast<int>(s.y), 1).r, 0.1f);
}

TEST_F(CameraWithWindow, FieldOfViewAndOrthographicSizeZoom) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    MakeMesh("Box", Mesh::Cube(), {0, 0, 0}, Mat("Unlit", Color::White()));
    auto count = [&](const Texture2D& t) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += t.GetPixel(x, y).r > 0.5f;
        return n;
    };
    camera->fieldOfView = 60;
    int wide = count(*Frame());
    camera->fieldOfView = 20;
    int narrow = count(*Frame());
    // Size on screen goes with 1 / tan(half the angle): tan 30 / tan 10 is about 3.3, so the area
    // grows about 10.7 times, well over 5.
    EXPECT_GT(narrow, wide * 5);
    camera->orthographic = true;
    camera->orthographicSize = 1;  // the box's 1 unit is half the view's height
    int ortho = count(*Frame());
    // The square's outline is 4 * H / 2 = 2H pixels long, so a tolerance of H leaves room for edge
    // pixels to fall either way.
    EXPECT_NEAR(ortho, (H / 2) * (H / 2), H);
}

}  // namespace
}  // namespace ct::test
