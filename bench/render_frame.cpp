// Drawing one frame of the small camera scene with 2,000 extra boxes, with Mesa's software OpenGL
// off-screen at 1280×720. Run with SDL_VIDEODRIVER=offscreen; read the median.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/render.h"

using namespace ct;

namespace {

// `render` is borrowed from `world`, so it must not be used after `world` is gone. The world sits
// on the heap, so returning a Scene by value leaves the pointer good.
struct Scene {
    std::unique_ptr<World> world;
    RenderService* render = nullptr;
};

Scene Build(int boxes, int samples) {
    Scene s;
    WorldOptions o;
    o.logToStderr = false;
    s.world = std::make_unique<World>(o);
    World& w = *s.world;
    s.render = &w.GetService<RenderService>();
    WindowOptions win;
    win.offscreen = true;
    win.msaaSamples = samples;
    // On failure `render` is already set, so callers must test hasWindow() and not just the
    // pointer.
    if (!s.render->OpenWindow(win)) return s;
    w.LoadSceneNow("scenes/CameraDemo.json");
    auto cube = Mesh::Cube();
    std::shared_ptr<Material> mats[4];
    Color colors[4] = {{0.85f, 0.8f, 0.7f}, {0.7f, 0.3f, 0.25f}, {0.5f, 0.55f, 0.6f}, {0.9f, 0.9f, 0.85f}};
    for (int i = 0; i < 4; ++i) {
        mats[i] = std::make_shared<Material>("Standard");
        mats[i]->SetColor(colors[i]);
    }
    // Smallest square grid that holds the boxes: 2000 gives 45, as 44 * 44 = 1936 is too few. Zero
    // boxes leave 1.
    int side = 1;
    while (side * side < boxes) ++side;
    for (int i = 0; i < boxes; ++i) {
        GameObject* go = w.CreateGameObject("Box");
        // Centres the grid on the origin: with side 45, columns 0 to 44 end up at x = -45 to 43,
        // two units apart.
        float x = static_cast<float>(i % side) - side * 0.5f, z = static_cast<float>(i / side) - side * 0.5f;
        go->transform.SetPosition({x * 2.0f, 0.5f + (i % 3) * 0.25f, z * 2.0f});
        go->transform.SetRotation(Quat::Euler(0, static_cast<float>(i * 37 % 360), 0));
        go->AddComponent<MeshFilter>()->sharedMesh = cube;
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 4]);
    }
    w.Step(1.0f / 60);
    return s;
}

void DrawFrame(benchmark::State& state) {
    Scene s = Build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!s.render || !s.render->hasWindow()) {
        state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    for (auto _ : state) {
        s.render->DrawFrame();
        // Waits until the GL commands have completed, so each iteration's time includes its own
        // rasterising.
        glFinish();
    }
    state.counters["drawCalls"] = s.render->stats().drawCalls;
    state.counters["triangles"] = s.render->stats().triangles;
}

}  // namespace

// The first two rows differ only in boxes, the last two only in multisampling.
BENCHMARK(DrawFrame)
    ->ArgNames({"boxes", "msaa"})
    ->Args({0, 4})
    ->Args({2000, 4})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The final 0 keeps a driver already set in the environment. This must precede the runs, which
    // open the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
