// The app around the game, on the committed scenes, headless (no window: the frame thread's own
// work is measured, not Mesa's drawing):
//   StartToMainMenu      wall time from build index 0 to the first frame of MainMenu, frames of
//                        1/60 s stepped as fast as they go (the gates' game-time waits cost only
//                        their frames; the counter game_s says how much game time went by);
//   PlayToMainGame       wall time from Play in the menu to the first frame of MainGame;
//   FrameWhileLoading    each frame's time while MainGame loads in the background behind the
//                        menu, in the program's own time-sliced mode; counters max_ms and p50_ms
//                        (a frame must stay under 16.7 ms).
// Run: ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy build/bench_app_flow
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/flow/MainMenu.h"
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
    for (auto& s : Json::parse(in).at("scenes")) list.push_back(s.get<std::string>());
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

// The menu, loaded and past its first frame.
std::unique_ptr<World> Menu() {
    auto w = MakeWorld();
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

void FrameWhileLoading(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Menu();
        state.ResumeTiming();
        auto op = w->LoadSceneAsync("MainGame");
        op->allowSceneActivation = false;
        while (op->progress < 0.9f) {
            auto t0 = Clock::now();
            w->Step(1.0f / 60);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["p50_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["frames"] = static_cast<double>(ms.size()) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlayToMainGame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FrameWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
