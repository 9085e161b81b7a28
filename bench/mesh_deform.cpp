// Cost of one mesh dent with normals, bounds and the collision shape rebuilt, on meshes of about
// 1,000 and 10,000 vertices.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <cstdio>
#include <map>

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
    for (auto _ : state) {
        float x = static_cast<float>(k % 7) - 3;
        d->MakeCrater({x, 0, 0}, 2, 0.001f);
        ++k;
    }
}
// 32 × 32 = 1,024 and 100 × 100 = 10,000 vertices.
BENCHMARK(BM_MeshDeformerMakeCrater)->Arg(31)->Arg(99)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (rep.medians.count("31") && rep.medians.count("99"))
        std::printf("median ratio 10,000 / 1,024 vertices: %.2f\n", rep.medians["99"] / rep.medians["31"]);
    benchmark::Shutdown();
    return 0;
}
