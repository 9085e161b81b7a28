// Time spent in the physics step, measured by two services: services get their fixed-step
// callbacks in the order they were added, so one added before the physics and one after bracket
// the simulation step.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core.h"
#include "platform/physics.h"

struct PhysicsStopwatch {
    std::chrono::steady_clock::time_point started;
    double seconds = 0;

    // Adds the two stopwatch services around the physics service of `w`.
    void Install(ct::World& w) {
        w.AddService(std::type_index(typeid(Start)), std::make_unique<Start>(*this));
        w.GetService<ct::PhysicsWorld>();
        w.AddService(std::type_index(typeid(Stop)), std::make_unique<Stop>(*this));
    }

private:
    struct Start : ct::Service {
        explicit Start(PhysicsStopwatch& c) : c_(c) {}
        void FixedStep(float) override { c_.started = std::chrono::steady_clock::now(); }
        PhysicsStopwatch& c_;
    };
    struct Stop : ct::Service {
        explicit Stop(PhysicsStopwatch& c) : c_(c) {}
        void FixedStep(float) override {
            c_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - c_.started).count();
        }
        PhysicsStopwatch& c_;
    };
};

// MainGame from the source tree's assets, logging nowhere, with `pc` around its physics step, a
// few frames in so that every component has started.
inline std::unique_ptr<ct::World> StartMainGame(PhysicsStopwatch& pc, float dt) {
    ct::WorldOptions o;
    o.assetsRoot = std::string(CT_SOURCE_DIR) + "/assets";
    o.logToStderr = false;
    // CT_BENCH_SEED=N: another seed for the world's random numbers. A scene with a debris pile is
    // chaotic, so a change to the physics moves its figures as a new seed would: compare two
    // builds over a few seeds, not over one run.
    if (const char* seed = std::getenv("CT_BENCH_SEED")) o.seed = std::strtoull(seed, nullptr, 10);
    auto w = std::make_unique<ct::World>(o);
    pc.Install(*w);
    w->LoadSceneNow("scenes/MainGame.json");
    for (int i = 0; i < 3; ++i) w->Step(dt);
    return w;
}

// The frame budget's figures as counters: median and 99th-percentile frame of logic plus physics,
// the mean physics step per frame and the share of the frame spent outside it. `frames` and
// `physics` hold seconds per frame, side by side; `frames` must not be empty.
inline void ReportFrameBudget(benchmark::State& state, const std::vector<double>& frames, const std::vector<double>& physics) {
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double total = 0, phys = 0;
    for (double f : frames) total += f;
    for (double p : physics) phys += p;
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))]; };
    state.counters["frame_median_ms"] = at(0.5) * 1000;
    state.counters["frame_p99_ms"] = at(0.99) * 1000;
    state.counters["physics_ms_mean"] = phys / static_cast<double>(frames.size()) * 1000;
    state.counters["outside_physics_share"] = total > 0 ? (total - phys) / total : 0;
}
