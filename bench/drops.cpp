// Twenty drops on the game scene, headless: frame times of game logic plus physics while the
// town is bombed by both deliveries (houses, open ground and cars in turn), and how much of each
// frame is spent outside the physics step.
//
// Counters: frame_median_ms and frame_p99_ms (one World::Step each, no drawing), physics_ms_mean
// (the simulation step and the contact hooks it delivers), outside_physics_share (the rest of the
// frame: hooks, timed sequences, tags, counters, terrain and mesh edits, divided by the frame), and
// drops, frames and parts_released for orientation.
#include <benchmark/benchmark.h>

#include "PhysicsStopwatch.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <typeindex>
#include <vector>

#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using namespace ct;
using Clock = std::chrono::steady_clock;

constexpr float DT = 1.0f / 60.0f;

void BM_TwentyDrops(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsStopwatch pc;
        std::unique_ptr<World> world = StartMainGame(pc, DT);
        World& w = *world;
        auto* catalogue = w.FindObjectOfType<BombUIManager>();
        auto* controller = w.FindObjectOfType<BombDropController>();
        if (!catalogue || !controller) {
            state.SkipWithError("MainGame has no catalogue or drop controller");
            return;
        }
        for (BombData& b : catalogue->bombs) b.stock = 1000;
        auto& events = w.GetService<EventSystem>();
        auto& input = w.GetService<Input>();
        int released = 0;
        w.log.AddSink([&](const LogEntry& e) {
            if (e.text.rfind("Mesh collapsable terdeformasi", 0) == 0) ++released;
        });
        state.ResumeTiming();

        std::vector<double> frames, physics;
        PhysicsWorld::Counts peak;
        auto step = [&](int n) {
            for (int i = 0; i < n; ++i) {
                double before = pc.seconds;
                auto t0 = Clock::now();
                w.Step(DT);
                frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                physics.push_back(pc.seconds - before);
                PhysicsWorld::Counts s = w.GetService<PhysicsWorld>().counts();
                peak.bodies = std::max(peak.bodies, s.bodies);
                peak.awakeBodies = std::max(peak.awakeBodies, s.awakeBodies);
                peak.awakeKinematic = std::max(peak.awakeKinematic, s.awakeKinematic);
            }
        };
        auto click = [&](const std::string& path) {
            if (GameObject* go = w.FindByPath(path)) events.Click(go);
            step(1);
        };
        int drops = 0;
        for (int i = 0; i < 20; ++i) {
            // Targets in turn: a standing house, open ground in front of it, a car.
            Vec3 target{};
            auto houses = w.FindGameObjectsWithTag("rumah");
            auto cars = w.FindGameObjectsWithTag("car");
            if (i % 3 == 2 && !cars.empty()) target = cars[static_cast<size_t>(i) % cars.size()]->transform.position();
            else if (!houses.empty()) target = houses[static_cast<size_t>(i * 7) % houses.size()]->transform.position();
            if (i % 3 == 1) target = target + Vec3{0, 0, -7};
            target.y = 0;
            Camera* cam = Camera::main(w);
            Vec3 s = cam->WorldToScreenPoint(target);
            if (s.z <= 0 || events.RaycastTop({s.x, s.y})) continue;
            click("Canvas/Bomb Button");
            click("Canvas/Bomb Popup/Entry " + std::to_string(i % 2));
            click("Canvas/Bomb Popup/OK");
            input.Tap({s.x, s.y});
            step(3);
            click("Canvas/Drop Button");
            ++drops;
            step(static_cast<int>(3.0f / DT));
        }
        step(static_cast<int>(8.0f / DT));  // the last plane and its missile, the removals

        state.PauseTiming();
        ReportFrameBudget(state, frames, physics);
        state.counters["drops"] = drops;
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["parts_released"] = released;
        PhysicsWorld::Counts end = w.GetService<PhysicsWorld>().counts();
        state.counters["bodies_peak"] = peak.bodies;
        state.counters["awake_dynamic_peak"] = peak.awakeBodies;
        state.counters["awake_kinematic_peak"] = peak.awakeKinematic;
        state.counters["awake_kinematic_end"] = end.awakeKinematic;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwentyDrops)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
