// A world drawing into a small off-screen picture through Mesa's software OpenGL, and helpers to
// build scenes and read the pictures back.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/render.h"
#include "support/Offscreen.h"

namespace ct::test {

// The weights add up to 1, so a grey of 0.5 gives 0.5. Alpha is ignored.
struct Luma {
    static float Of(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
};

class RenderFixture : public ::testing::Test {
protected:
    // A test may call this again to start over with a new world. Pointers into the old one, the
    // camera among them, are stale until the scene is built anew.
    void SetUp() override {
        WorldOptions wo;
        wo.logToStderr = false;
        world = std::make_unique<World>(wo);
        render = &world->GetService<RenderService>();
        // A fatal failure in SetUp keeps the test body from running, so tests can use the window
        // without checking for it.
        ASSERT_TRUE(render->OpenWindow(test::Offscreen(W, H, Samples())))
            << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    }

    virtual int Samples() const { return 0; }

    // Also remembers the camera for At(), so it must be called before any sampling; the last
    // camera made is the one used. A plain background and no fog keep sampled colours free of
    // other influences.
    GameObject* MakeCamera(Vec3 pos, Vec3 lookAt, Color background = {0.05f, 0.05f, 0.05f, 1}) {
        GameObject* go = world->CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform.SetPosition(pos);
        go->transform.LookAt(lookAt);
        Camera* c = go->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        c->fogDensity = 0;
        camera = c;
        return go;
    }

    // The direction is the one the light travels in: {0, -1, 0} shines straight down.
    Light* MakeSun(Vec3 forward, float intensity = 1, bool shadows = false) {
        GameObject* go = world->CreateGameObject("Sun");
        go->transform.SetRotation(Quat::LookRotation(forward));
        Light* l = go->AddComponent<Light>();
        l->type = LightType::Directional;
        l->intensity = intensity;
        l->shadows = shadows ? LightShadows::Soft : LightShadows::None;
        return l;
    }

    GameObject* MakeMesh(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 pos, std::shared_ptr<Material> mat,
                         Vec3 scale = {1, 1, 1}) {
        GameObject* go = world->CreateGameObject(name);
        go->transform.SetPosition(pos);
        go->transform.SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(mat));
        return go;
    }

    static std::shared_ptr<Material> Mat(const std::string& shader, Color c) {
        auto m = std::make_shared<Material>(shader);
        m->SetColor(c);
        return m;
    }

    // Steps one frame and returns what it drew.
    std::shared_ptr<Texture2D> Frame() {
        world->Step(1.0f / 60.0f);
        auto shot = render->ReadPixels();
        // A function that returns a value can't use the ASSERT macros, so a missing picture is
        // recorded as a failure and the null pointer is still returned.
        EXPECT_NE(shot, nullptr);
        return shot;
    }

    // Mean colour of the square of side 2r+1 around a pixel.
    static Color Around(const Texture2D& t, int x, int y, int r = 2) {
        Color s{0, 0, 0, 0};
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                s = s + t.GetPixel(i, j);
                ++n;
            }
        // The default r of 2 averages 25 pixels, alpha included.
        return s * (1.0f / static_cast<float>(n));
    }

    Color At(const Texture2D& t, Vec3 world, int r = 2) const {
        // The parameter hides the world member here. Screen and picture coordinates both count y
        // upwards, so no flip is needed; fractions are cut off to give the pixel.
        Vec3 s = camera->WorldToScreenPoint(world);
        return Around(t, static_cast<int>(s.x), static_cast<int>(s.y), r);
    }

    static constexpr int W = 320, H = 180;
    // Owns everything that render and camera point to.
    std::unique_ptr<World> world;
    RenderService* render = nullptr;
    Camera* camera = nullptr;
};

}  // namespace ct::test
