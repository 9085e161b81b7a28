// The game scene drawn off screen with Mesa's software OpenGL at 1280×720 from its start camera,
// shadows on: the frame's drawing time (the renderer's work plus glFinish) idle and during a
// collapse, with the draw calls and triangles the renderer counted, for the full draw path and for
// the plain one (no merged batches, no culling, no levels of detail) in the same run. Also the
// time from opening the window to the first frame drawn.
//
// Run with SDL_VIDEODRIVER=offscreen (set by the program when unset); read the medians.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace ct;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

struct Game {
    std::unique_ptr<World> world;
    RenderService* render = nullptr;
    double openSeconds = 0, firstFrameSeconds = 0;
};

Game Open(bool plain) {
    Game g;
    WorldOptions o;
    o.assetsRoot = std::string(CT_SOURCE_DIR) + "/assets";
    o.logToStderr = false;
    g.world = std::make_unique<World>(o);
    World& w = *g.world;
    g.render = &w.GetService<RenderService>();
    WindowOptions win;
    win.offscreen = true;
    win.width = 1280;
    win.height = 720;
    win.renderScale = 1;
    auto t0 = Clock::now();
    if (!g.render->OpenWindow(win)) {
        g.render = nullptr;
        return g;
    }
    g.render->SetQuality(QualityLevel::High);
    RenderService::DrawPath path;
    if (plain) path = RenderService::DrawPath::Plain();
    g.render->SetDrawPath(path);
    g.openSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    w.LoadSceneNow("scenes/MainGame.json");
    w.Step(DT);
    g.render->DrawFrame();
    glFinish();
    g.firstFrameSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return g;
}

void Report(benchmark::State& state, const RenderService& r) {
    state.counters["drawCalls"] = r.stats().drawCalls;
    state.counters["triangles"] = r.stats().triangles;
    state.counters["shadowDrawCalls"] = r.stats().shadowDrawCalls;
    state.counters["shadowTriangles"] = r.stats().shadowTriangles;
}

void GameIdle(benchmark::State& state) {
    Game g = Open(state.range(0) == 0);
    if (!g.render) {
        state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    for (int i = 0; i < 10; ++i) g.world->Step(DT);
    g.render->FinishBatchBuilds();
    for (auto _ : state) {
        g.render->DrawFrame();
        glFinish();
    }
    Report(state, *g.render);
}

// Drops a missile on the house nearest the camera's view centre, then draws the frames after the
// impact while parts fall and dust flies.
void GameCollapse(benchmark::State& state) {
    Game g = Open(state.range(0) == 0);
    if (!g.render) {
        state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    World& w = *g.world;
    for (int i = 0; i < 3; ++i) w.Step(DT);
    auto* catalogue = w.FindObjectOfType<BombUIManager>();
    if (!catalogue || !w.FindObjectOfType<BombDropController>()) {
        state.SkipWithError("MainGame has no catalogue or drop controller");
        return;
    }
    for (BombData& b : catalogue->bombs) b.stock = 1000;
    auto& events = w.GetService<EventSystem>();
    Camera* cam = Camera::main(w);
    Vec3 best{};
    float bestD = 1e9f;
    for (GameObject* h : w.FindGameObjectsWithTag("rumah")) {
        Vec3 s = cam->WorldToScreenPoint(h->transform.position());
        if (s.z <= 0) continue;
        float d = std::hypot(s.x - 640.0f, s.y - 360.0f);
        if (d < bestD && !events.RaycastTop({s.x, s.y})) {
            bestD = d;
            best = s;
        }
    }
    auto click = [&](const std::string& path) {
        if (GameObject* go = w.FindByPath(path)) events.Click(go);
        w.Step(DT);
    };
    int frames = 0;
    auto restart = [&] {
        click("Canvas/Bomb Button");
        click("Canvas/Bomb Popup/Entry 0");
        click("Canvas/Bomb Popup/OK");
        w.GetService<Input>().Tap({best.x, best.y});
        for (int i = 0; i < 3; ++i) w.Step(DT);
        click("Canvas/Drop Button");
        // The missile falls 50 m: let it land, then the collapse begins.
        for (int i = 0; i < 150; ++i) w.Step(DT);
        frames = 0;
    };
    restart();
    int64_t calls = 0, tris = 0, n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Step(DT);  // game logic and physics are not what is measured here
        if (++frames > 180) restart();
        state.ResumeTiming();
        g.render->DrawFrame();
        glFinish();
        calls += g.render->stats().drawCalls;
        tris += g.render->stats().triangles;
        ++n;
    }
    state.counters["drawCalls"] = n ? static_cast<double>(calls) / static_cast<double>(n) : 0;
    state.counters["triangles"] = n ? static_cast<double>(tris) / static_cast<double>(n) : 0;
}

void WindowToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Game g = Open(false);
        if (!g.render) {
            state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
            return;
        }
        state.counters["open_ms"] = g.openSeconds * 1000;
        state.counters["first_frame_ms"] = g.firstFrameSeconds * 1000;
    }
}

}  // namespace

BENCHMARK(GameIdle)->ArgName("optimised")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(GameCollapse)->ArgName("optimised")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(240);
BENCHMARK(WindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
