// The game's stress scene, headless: MainGame with the three laser rigs burning and striking at
// once over different blocks, a nuke when the catalogue has one, and twenty drops of the missile
// and the air strike while they run. Frame times of game logic plus physics, one World::Step each
// with no drawing.
//
// Counters: frame_median_ms and frame_p99_ms; physics_ms_mean (the simulation step and the contact
// hooks it delivers) and outside_physics_share (the rest of the frame divided by the frame); at the
// peak, bodies_peak (in the simulation), awake_bodies_peak, voices_peak (sounding voices, heard or
// not) and live_objects_peak; stolen_voices; nukes, rigs and drops for orientation.
#include <benchmark/benchmark.h>

#include "PhysicsStopwatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <typeindex>
#include <vector>

#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "platform/audio.h"
#include "platform/audio/AudioService.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using namespace ct;
using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;

int EntryNamed(const BombUIManager& catalogue, const std::string& name) {
    for (size_t i = 0; i < catalogue.bombs.size(); ++i)
        if (catalogue.bombs[i].bombName == name) return static_cast<int>(i);
    return -1;
}

void BM_StressScene(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsStopwatch pc;
        std::unique_ptr<World> world = StartMainGame(pc, DT);
        World& w = *world;
        auto& physicsWorld = w.GetService<PhysicsWorld>();
        auto& audio = w.GetService<AudioService>();
        auto* catalogue = w.FindObjectOfType<BombUIManager>();
        if (!catalogue || !w.FindObjectOfType<BombDropController>()) {
            state.SkipWithError("MainGame has no catalogue or drop controller");
            return;
        }
        for (BombData& b : catalogue->bombs) b.stock = 1000;
        auto& events = w.GetService<EventSystem>();
        auto& input = w.GetService<Input>();
        state.ResumeTiming();

        std::vector<double> frames, physics;
        // CT_STRESS_TRACE=FILE: one line per frame (index, frame ms, physics ms, bodies, awake, voices),
        // to find where the slow frames are.
        const char* tracePath = std::getenv("CT_STRESS_TRACE");
        FILE* trace = tracePath ? std::fopen(tracePath, "w") : nullptr;
        int bodiesPeak = 0, awakePeak = 0, voicesPeak = 0, objectsPeak = 0;
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                double before = pc.seconds;
                auto t0 = Clock::now();
                w.Step(DT);
                frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                physics.push_back(pc.seconds - before);
                PhysicsWorld::Counts c = physicsWorld.counts();
                bodiesPeak = std::max(bodiesPeak, c.bodies);
                awakePeak = std::max(awakePeak, c.awakeBodies);
                voicesPeak = std::max(voicesPeak, audio.voiceCount());
                objectsPeak = std::max(objectsPeak, static_cast<int>(w.AllGameObjects().size()));
                if (trace)
                    std::fprintf(trace, "%zu %.3f %.3f %d %d %d\n", frames.size(), frames.back() * 1000, physics.back() * 1000, c.bodies,
                                 c.awakeBodies, audio.voiceCount());
            }
        };
        auto click = [&](const std::string& path) {
            if (GameObject* go = w.FindByPath(path)) events.Click(go);
            step(1);
        };
        // One drop of catalogue entry `entry` on the ground point `target`, about 0.1 s of game.
        auto drop = [&](int entry, Vec3 target) {
            Vec3 s = Camera::main(w)->WorldToScreenPoint(target);
            if (entry < 0 || s.z <= 0 || events.RaycastTop({s.x, s.y})) return false;
            click("Canvas/Bomb Button");
            click("Canvas/Bomb Popup/Entry " + std::to_string(entry));
            click("Canvas/Bomb Popup/OK");
            input.Tap({s.x, s.y});
            step(2);
            click("Canvas/Drop Button");
            return true;
        };
        int rigs = 0, nukes = 0, drops = 0;
        // The rigs over three blocks, the nuke on the fourth.
        const Vec3 rigTargets[] = {{25, 0, 19}, {-25, 0, 19}, {-25, 0, -25}};
        const char* rigNames[] = {"Laser Ring", "Laser Focus", "Laser Burst"};
        for (int i = 0; i < 3; ++i) rigs += drop(EntryNamed(*catalogue, rigNames[i]), rigTargets[i]);
        nukes += drop(EntryNamed(*catalogue, "Nuke"), {25, 0, -25});
        // Twenty drops while the rigs burn: houses and the streets between them in turn.
        for (int i = 0; i < 20; ++i) {
            auto houses = w.FindGameObjectsWithTag("rumah");
            Vec3 target = houses.empty() ? Vec3{0, 0, 0} : houses[static_cast<size_t>(i * 7) % houses.size()]->transform.position();
            if (i % 2 == 1) target = target + Vec3{0, 0, -7};
            target.y = 0;
            drops += drop(i % 2, target);
            step(static_cast<int>(0.4f / DT));
        }
        step(static_cast<int>(6.0f / DT));  // the rigs' last seconds, the removals

        state.PauseTiming();
        if (trace) std::fclose(trace);
        ReportFrameBudget(state, frames, physics);
        state.counters["frame_max_ms"] = *std::max_element(frames.begin(), frames.end()) * 1000;
        state.counters["bodies_peak"] = bodiesPeak;
        state.counters["awake_bodies_peak"] = awakePeak;
        state.counters["voices_peak"] = voicesPeak;
        state.counters["stolen_voices"] = static_cast<double>(audio.stolenVoiceCount());
        state.counters["live_objects_peak"] = objectsPeak;
        state.counters["rigs"] = rigs;
        state.counters["nukes"] = nukes;
        state.counters["drops"] = drops;
        state.counters["frames"] = static_cast<double>(frames.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StressScene)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
