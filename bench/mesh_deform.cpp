// Cost of one mesh dent with normals, bounds and the collision shape brought up to date, on meshes
// of about 1,000 and 10,000 vertices, against the bare distance loop over the same vertices in the
// same run; p99_over_median is the spread of single dents (99th percentile against the median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "game/world/MeshDeformer.h"
#include "platform/core.h"
#include "platform/mesh.h"
#include "platform/physics.h"

namespace {

using namespace ct;

void BM_MeshDeformerMakeCrater(benchmark::State& state) {
    int cells = static_cast<int>(state.range(0));
    WorldOptions o;
    o.logToStderr = false;
    World world(o);
    GameObject* go = world.CreateGameObject("Wall");
    go->AddComponent<MeshFilter>()->SetMesh(Mesh::Plane(10, cells));
    auto* d = go->AddComponent<MeshDeformer>();
    world.Step(0.02f);
    state.counters["vertices"] = static_cast<double>(d->deformingMesh->vertexCount());
    uint64_t k = 0;
    std::vector<double> each;
    for (auto _ : state) {
        float x = static_cast<float>(k % 7) - 3;
        auto t0 = std::chrono::steady_clock::now();
        d->MakeCrater({x, 0, 0}, 2, 0.001f);
        each.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++k;
    }
    std::sort(each.begin(), each.end());
    if (!each.empty()) {
        double med = each[each.size() / 2], p99 = each[std::min(each.size() - 1, each.size() * 99 / 100)];
        state.counters["p99_over_median"] = p99 / med;
    }
}

// The loop a dent cannot do without: the distance from the point to every vertex.
void BM_BareDistanceLoop(benchmark::State& state) {
    int cells = static_cast<int>(state.range(0));
    auto mesh = Mesh::Plane(10, cells);
    std::vector<Vec3> v = mesh->vertices;
    uint64_t k = 0;
    for (auto _ : state) {
        Vec3 p{static_cast<float>(k % 7) - 3, 0, 0};
        for (Vec3& q : v) {
            float dist = Vec3::Distance(p, q);
            if (dist < 2) q.y -= 0.001f * (1 - dist / 2);
        }
        benchmark::DoNotOptimize(v.data());
        ++k;
    }
}

// 32 × 32 = 1,024 and 100 × 100 = 10,000 vertices.
BENCHMARK(BM_MeshDeformerMakeCrater)->Arg(31)->Arg(99)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDistanceLoop)->Arg(31)->Arg(99)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

// Keeps each benchmark's median by function and arguments, for the ratios printed at the end.
class Medians : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median") medians[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

int main(int argc, char** argv) {
    // The dent and the loop take turns, repetition by repetition, so that a busy machine slows
    // both alike instead of whichever ran while it was busy (an explicit flag still wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Medians rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    auto& m = rep.medians;
    for (const char* a : {"31", "99"}) {
        std::string dent = std::string("BM_MeshDeformerMakeCrater/") + a, loop = std::string("BM_BareDistanceLoop/") + a;
        if (m.count(dent) && m.count(loop))
            std::printf("%s cells: dent with its collider / bare loop = %.2f\n", a, m[dent] / m[loop]);
    }
    if (m.count("BM_MeshDeformerMakeCrater/99") && m.count("BM_MeshDeformerMakeCrater/31"))
        std::printf("dent 10,000 / 1,024 vertices: %.2f\n", m["BM_MeshDeformerMakeCrater/99"] / m["BM_MeshDeformerMakeCrater/31"]);
    benchmark::Shutdown();
    return 0;
}
