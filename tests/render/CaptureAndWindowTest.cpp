// Screen capture to PNG files, overlay passes, window events and the program's loop.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderFixture.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

// Exercises the way from a stepped world to a picture, on disk or read back from the window, and
// the loop that drives the frames. The capture tests decode the written PNG again with ReadPng,
// which returns null when the bytes don't load as an image, and then sample pixels at places where
// the scene is known. The overlay and reduced-scale tests read the window's picture directly. The
// last test feeds SDL events through the queue and counts the frames that RunWindowLoop reports.
std::shared_ptr<Texture2D> ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = std::make_shared<Texture2D>();
    if (!t->LoadImage(bytes)) return nullptr;
    return t;
}

// Asks for a screenshot from its Update, as a script would on a key press.
class Snapper : public Component {
public:
    std::string path;
    bool taken = false;
    void Update() override {
        // taken is set only when the capture succeeds, so a failed one is tried again in the next
        // Update. An empty path means nothing is asked for yet.
        if (!taken && !path.empty()) taken = ScreenCapture::CaptureScreenshot(world(), path);
    }
};

using Capture = RenderFixture;

TEST_F(Capture, ScreenshotAskedForDuringAFrameHoldsThatFramesPicture) {
    TempDir dir;
    MakeCamera({0, 0, -5}, {0, 0, 0});
    MakeMesh("Box", Mesh::Cube(), {0, 0, 0}, Mat("Unlit", Color::Red()));
    auto* s = world->CreateGameObject("Snapper")->AddComponent<Snapper>();
    s->path = dir.File("shot_0.png");
    // One step must both run the Update that asks and finish the file, since it is looked for
    // right afterwards.
    world->Step(1.0f / 60);
    ASSERT_TRUE(std::filesystem::exists(s->path));
    auto png = ReadPng(s->path);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), W);
    EXPECT_EQ(png->height(), H);
    EXPECT_GT(Around(*png, W / 2, H / 2).r, 0.9f);
    EXPECT_LT(Around(*png, 5, 5).r, 0.1f);
}

TEST_F(Capture, OverlayPassDrawsOnTopAndTheSceneIsDrawnNormallyAfterIt) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    MakeMesh("Box", Mesh::Cube({3, 3, 3}), {0, 0, 0}, Mat("Unlit", Color::Red()));
    int seenW = 0, seenH = 0;
    render->AddOverlayPass([&](int w, int h) {
        seenW = w;
        seenH = h;
        // A careless overlay: leaves scissoring on and a strange viewport behind.
        glEnable(GL_SCISSOR_TEST);
        // glClear obeys the scissor box, so only the 20 by 20 pixels in the middle turn green. The
        // sample 25 pixels to the right lies outside it and must still show the red box.
        glScissor(W / 2 - 10, H / 2 - 10, 20, 20);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, 3, 3);
    });
    auto shot = Frame();
    EXPECT_EQ(seenW, W);
    EXPECT_EQ(seenH, H);
    Color centre = Around(*shot, W / 2, H / 2);
    EXPECT_GT(centre.g, 0.9f);
    EXPECT_LT(centre.r, 0.1f);
    EXPECT_GT(Around(*shot, W / 2 + 25, H / 2).r, 0.9f);
    // Scissoring or the 3 by 3 viewport carried over from the overlay would keep the scene from
    // reaching the pixel sampled next.
    shot = Frame();
    EXPECT_GT(Around(*shot, W / 2 + 25, H / 2 + 25).r, 0.9f) << "the next frame is whole again";
}

TEST(CaptureWithoutWindow, OpensAnOffscreenPictureOfTheDefaultSize) {
    TempDir dir;
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    GameObject* cam = w.CreateGameObject("Cam");
    cam->AddComponent<Camera>();
    w.Step(1.0f / 60);
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(w, dir.File("a.png")));
    auto png = ReadPng(dir.File("a.png"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 1280);
    EXPECT_EQ(png->height(), 720);
    // Opened for screenshots only: later frames are not drawn unless one is asked for.
    int64_t drawn = w.GetService<RenderService>().stats().framesDrawn;
    w.Run(0.1f);
    EXPECT_EQ(w.GetService<RenderService>().stats().framesDrawn, drawn);
    // A path in a missing folder gives false and a logged warning that names it, not an exception.
    std::string bad = dir.File("no/such/folder/b.png");
    EXPECT_FALSE(ScreenCapture::CaptureScreenshot(w, bad));
    EXPECT_TRUE(w.log.Contains("Screenshot not written to " + bad, LogLevel::Warning));
}

TEST(ReducedScale, SceneDrawnAtHalfResolutionFillsTheWholePicture) {
    WorldOptions wo;
    wo.logToStderr = false;
    World w(wo);
    RenderService& rs = w.GetService<RenderService>();
    WindowOptions o;
    o.width = 200;
    o.height = 100;
    o.offscreen = true;
    // The scene is drawn at 100 by 50 and must be stretched to the 200 by 100 picture.
    o.renderScale = 0.5f;
    ASSERT_TRUE(rs.OpenWindow(o));
    GameObject* cam = w.CreateGameObject("Cam");
    cam->transform.SetPosition({0, 0, -5});
    Camera* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color::Black();
    EXPECT_EQ(c->pixelWidth(), 200) << "screen positions stay in window pixels";
    GameObject* box = w.CreateGameObject("Box");
    box->transform.SetPosition({1, 0, 0});
    box->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
    auto m = std::make_shared<Material>("Unlit");
    m->SetColor(Color::Red());
    box->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
    w.Step(1.0f / 60);
    auto shot = rs.ReadPixels();
    ASSERT_EQ(shot->width(), 200);
    EXPECT_FLOAT_EQ(rs.stats().renderScale, 0.5f);
    Vec3 s = c->WorldToScreenPoint({1, 0, 0});
    // s is in window pixels. Without the stretch the box would not be found at this place, and the
    // mirrored sample below rules out a flipped picture.
    EXPECT_GT(shot->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)).r, 0.9f);
    EXPECT_LT(shot->GetPixel(200 - static_cast<int>(s.x), static_cast<int>(s.y)).r, 0.1f);
}

TEST_F(Capture, WindowLoopStepsFramesAndHandsEventsToListeners) {
    int userEvents = 0;
    render->AddEventListener([&](const void* e) {
        if (static_cast<const SDL_Event*>(e)->type == SDL_USEREVENT) ++userEvents;
    });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    // Queued before the loop starts; the count of 1 after three frames shows that the event is
    // handed over once, not once per frame.
    SDL_PushEvent(&e);
    WindowLoopOptions o;
    o.maxFrames = 3;
    EXPECT_EQ(RunWindowLoop(*world, o), 3);
    EXPECT_EQ(userEvents, 1);
    EXPECT_EQ(world->time.frameCount, 3);
    // Three frames give 3/60 = 0.05, so the loop steps by a fixed 1/60 here, whatever the real
    // time taken.
    EXPECT_NEAR(world->time.time, 3.0 / 60.0, 1e-6);

    int calls = 0;
    o.maxFrames = -1;
    // With maxFrames at -1 this callback ends the loop. It returns true for calls 1 to 4 and false
    // on the fifth, whose frame is not counted, hence 4.
    o.perFrame = [&] { return ++calls < 5; };
    EXPECT_EQ(RunWindowLoop(*world, o), 4);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Cleared because calls is already 5: the callback would return false at once, and a result of
    // 0 would then say nothing about the quit event.
    o.perFrame = nullptr;
    EXPECT_EQ(RunWindowLoop(*world, o), 0);
    EXPECT_TRUE(render->quitRequested());
}

}  // namespace
}  // namespace ct::test
