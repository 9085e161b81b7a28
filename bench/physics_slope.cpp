// How the physics step of the game scene grows with awake debris: N of the town's building parts
// are released as a munition releases them (dynamic, thrown by an explosion) and the step is timed
// over the frames that follow, for several N. Prints the least-squares line through the points:
// the step's cost with no debris awake (intercept) and per awake body (slope).
//
// Counters per N: step_ms_median (the physics step, from the stopwatch services around it),
// awake_mean (dynamic bodies awake over the timed frames), parts (released).
#include <benchmark/benchmark.h>

#include "PhysicsStopwatch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core.h"
#include "platform/physics.h"

namespace {

using namespace ct;

constexpr float DT = 1.0f / 60.0f;
constexpr int SETTLE_FRAMES = 5;   // after the release, before timing: the first contacts
constexpr int TIMED_FRAMES = 40;   // short enough that the parts are still falling or tumbling

struct Point {
    double awake, stepMs;
};
std::vector<Point> g_points;

void BM_StepWithAwakeDebris(benchmark::State& state) {
    int wanted = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsStopwatch pc;
        std::unique_ptr<World> world = StartMainGame(pc, DT);
        World& w = *world;
        // Building parts, nearest the middle of the town first, so that larger N spreads outwards
        // the way bigger attacks do.
        std::vector<Rigidbody*> parts;
        for (GameObject* go : w.FindGameObjectsWithTag("Collapsable"))
            if (auto* rb = go->GetComponent<Rigidbody>(); rb && rb->isKinematic) parts.push_back(rb);
        Vec3 middle{};
        for (Rigidbody* rb : parts) middle = middle + rb->transform().position();
        if (!parts.empty()) middle = middle / static_cast<float>(parts.size());
        std::sort(parts.begin(), parts.end(), [&](Rigidbody* a, Rigidbody* b) {
            return Vec3::Distance(a->transform().position(), middle) < Vec3::Distance(b->transform().position(), middle);
        });
        if (static_cast<int>(parts.size()) < wanted) {
            state.SkipWithError("MainGame has fewer building parts with bodies than asked for");
            return;
        }
        for (int i = 0; i < wanted; ++i) {
            Rigidbody* rb = parts[static_cast<size_t>(i)];
            rb->isKinematic = false;
            rb->useGravity = true;
            Vec3 p = rb->transform().position();
            rb->AddExplosionForce(100, p + Vec3{0.5f, -1, 0.3f}, 10, 3, ForceMode::Force);
        }
        for (int i = 0; i < SETTLE_FRAMES; ++i) w.Step(DT);
        state.ResumeTiming();

        std::vector<double> steps;
        double awake = 0;
        for (int i = 0; i < TIMED_FRAMES; ++i) {
            double before = pc.seconds;
            w.Step(DT);
            steps.push_back((pc.seconds - before) * 1000);
            awake += w.GetService<PhysicsWorld>().counts().awakeBodies;
        }

        state.PauseTiming();
        std::sort(steps.begin(), steps.end());
        double median = steps[steps.size() / 2];
        awake /= TIMED_FRAMES;
        state.counters["step_ms_median"] = median;
        state.counters["awake_mean"] = awake;
        state.counters["parts"] = wanted;
        g_points.push_back({awake, median});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepWithAwakeDebris)->Arg(0)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    size_t n = g_points.size();
    if (n >= 2) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Point& p : g_points) {
            sx += p.awake;
            sy += p.stepMs;
            sxx += p.awake * p.awake;
            sxy += p.awake * p.stepMs;
        }
        double den = static_cast<double>(n) * sxx - sx * sx;
        if (den > 0) {
            double slope = (static_cast<double>(n) * sxy - sx * sy) / den;
            double intercept = (sy - slope * sx) / static_cast<double>(n);
            std::printf("physics step = %.3f ms + %.1f us per awake body (%zu points)\n", intercept, slope * 1000, n);
        }
    }
    benchmark::Shutdown();
    return 0;
}
