// The app around the game, on the committed scenes, headless (no window: the frame thread's own
// work is measured, not Mesa's drawing):
//   StartToMainMenu      wall time from build index 0 to the first frame of MainMenu, frames of
//                        1/60 s stepped as fast as they go (the gates' game-time waits cost only
//                        their frames; the counter game_s says how much game time went by), each
//                        frame waiting for a background load's reading, which is real work;
//   PlayToMainGame       wall time from Play in the menu to the first frame of MainGame;
//   FrameWhileLoading    each frame's time while MainGame loads in the background behind the
//                        menu, in the program's own time-sliced mode; counters max_ms and p50_ms
//                        (a frame must stay under 16.7 ms);
//   FrameWhileLoadingDrawn  the same with the menu drawn into a 1280x720 window by Mesa's software
//                        OpenGL (SDL_VIDEODRIVER=offscreen), so the film's texture uploads and the
//                        load's GPU-upload slices count; max_read_ms, max_build_ms, max_prep_ms
//                        are the slowest frame of each stage of the load;
//   FrameInMenuDrawn     the drawn menu's frames with no load going on, for comparison.
// Run: ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen build/bench_app_flow
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/flow/MainMenu.h"
#include "platform/render.h"
#include "platform/core.h"

using namespace ct;
using Clock = std::chrono::steady_clock;

namespace {

std::unique_ptr<World> MakeWorld() {
    WorldOptions o;
    o.logToStderr = false;
    auto w = std::make_unique<World>(o);
    w->settings["network"] = "lan";
    w->settings["probe-url"] = "http://127.0.0.1:1/";
    std::ifstream in(w->assets.Resolve("build.json"));
    std::vector<std::string> list;
    Json doc = Json::parse(in);  // a range over a member of the temporary would outlive it
    for (auto& s : doc.at("scenes")) list.push_back(s.get<std::string>());
    w->SetBuildList(list);
    return w;
}

void StartToMainMenu(benchmark::State& state) {
    double gameSeconds = 0;
    for (auto _ : state) {
        auto w = MakeWorld();
        w->LoadSceneNow(w->BuildList()[0]);
        int frames = 0;
        while (w->activeScene().name != "MainMenu" && frames < 60 * 60) {
            w->Step(1.0f / 60);
            w->AwaitSceneReads(std::chrono::seconds(30));
            ++frames;
        }
        w->Step(1.0f / 60);  // the menu's first frame
        gameSeconds = w->time.time;
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = gameSeconds;
}

// The menu, loaded and past its first frame; drawn into an off-screen window when `drawn`.
std::unique_ptr<World> Menu(bool drawn = false) {
    auto w = MakeWorld();
    if (drawn) {
        WindowOptions win;
        win.offscreen = true;
        if (!w->GetService<RenderService>().OpenWindow(win)) return nullptr;
    }
    w->LoadSceneNow("MainMenu");
    w->Step(1.0f / 60);
    return w;
}

void PlayToMainGame(benchmark::State& state) {
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Menu();
        MainMenu* menu = w->FindObjectOfType<MainMenu>();
        state.ResumeTiming();
        double start = w->time.time;
        menu->PlayGame();
        int frames = 0;
        while (w->activeScene().name != "MainGame" && frames < 60 * 60) {
            w->Step(1.0f / 60);
            w->AwaitSceneReads(std::chrono::seconds(30));
            ++frames;
        }
        w->Step(1.0f / 60);
        gameSeconds = w->time.time - start;
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = gameSeconds;
}

// The slowest, median and 99th-percentile frame of `ms` as the benchmark's counters.
void ReportFrameTimes(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["p50_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["p99_ms"] = ms.empty() ? 0 : ms[ms.size() * 99 / 100];
}

void MeasureLoadFrames(benchmark::State& state, bool drawn) {
    std::vector<double> ms;
    double stageMax[3] = {0, 0, 0};  // reading, building, preparing
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Menu(drawn);
        if (!w) {
            state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
            return;
        }
        // The film has its first pictures in hand, as it has after a moment in the menu.
        for (int i = 0; i < 30; ++i) w->Step(1.0f / 60);
        state.ResumeTiming();
        auto op = w->LoadSceneAsync("MainGame");
        op->allowSceneActivation = false;
        while (op->progress < 0.9f) {
            float before = op->progress;
            auto t0 = Clock::now();
            w->Step(1.0f / 60);
            // The drawing is done, as a window's present waits for it, so that it counts in the
            // frame that asked for it.
            if (drawn) glFinish();
            double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ms.push_back(t);
            int stage = before < 0.6f ? 0 : before < 0.85f ? 1 : 2;
            stageMax[stage] = std::max(stageMax[stage], t);
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    ReportFrameTimes(state, ms);
    state.counters["max_read_ms"] = stageMax[0];
    state.counters["max_build_ms"] = stageMax[1];
    state.counters["max_prep_ms"] = stageMax[2];
    state.counters["frames"] = static_cast<double>(ms.size()) / static_cast<double>(state.iterations());
}

// The drawn menu with no load going on: what the frames above cost without the load.
void FrameInMenuDrawn(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Menu(true);
        if (!w) {
            state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
            return;
        }
        for (int i = 0; i < 30; ++i) w->Step(1.0f / 60);
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) {
            auto t0 = Clock::now();
            w->Step(1.0f / 60);
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    ReportFrameTimes(state, ms);
}

void FrameWhileLoading(benchmark::State& state) { MeasureLoadFrames(state, false); }
void FrameWhileLoadingDrawn(benchmark::State& state) { MeasureLoadFrames(state, true); }

}  // namespace

BENCHMARK(StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlayToMainGame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FrameWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FrameInMenuDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FrameWhileLoadingDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
