// Cost of a terrain crater of radius 5 samples, height-field collider update included, on a small
// and a huge terrain: per-window work means the huge one costs about the same.
#include <benchmark/benchmark.h>

#include "MedianReporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "game/world/TerrainDeformer.h"
#include "platform/core.h"
#include "platform/physics.h"
#include "platform/terrain.h"

namespace {

using namespace ct;

// mode 0: the impact sweeps along the ground one sample per call, as a beam resting on it does;
// mode 1: impacts scattered over a 64 × 64 sample area, as missiles land.
void BM_MakeCrater(benchmark::State& state) {
    int R = static_cast<int>(state.range(0));
    bool scattered = state.range(1) != 0;
    WorldOptions o;
    o.logToStderr = false;
    World world(o);
    GameObject* ground = world.CreateGameObject("Ground");
    ground->SetActive(false);
    auto* t = ground->AddComponent<Terrain>();
    t->resolution = R;
    t->size = {static_cast<float>(R), 50, static_cast<float>(R)};  // one sample per unit
    t->alphamapResolution = 64;
    t->layers.resize(4);
    ground->AddComponent<TerrainCollider>();
    ground->SetActive(true);
    GameObject* settings = world.CreateGameObject("Settings");
    settings->SetActive(false);
    auto* d = settings->AddComponent<TerrainDeformer>();
    d->terrain = t;
    settings->SetActive(true);
    // A few bodies resting on the ground, as in a town, to be woken by the writes.
    for (int i = 0; i < 16; ++i) {
        GameObject* b = world.CreateGameObject("Box");
        b->transform.SetPosition({R * 0.5f + i * 3.0f, 26, R * 0.5f});
        b->AddComponent<BoxCollider>();
        b->AddComponent<Rigidbody>();
    }
    world.Step(0.02f);
    uint64_t k = 0;
    for (auto _ : state) {
        float x = R * 0.5f + static_cast<float>(scattered ? (k * 37) % 64 : k % 64) - 32;
        float z = R * 0.5f + static_cast<float>(scattered ? (k * 91) % 64 : 0) - 32;
        d->MakeCrater({x, 0, z}, 5, 0.0001f);
        ++k;
    }
    world.log.Clear();
}
BENCHMARK(BM_MakeCrater)->ArgNames({"R", "scattered"})->Args({257, 0})->Args({4097, 0})->Args({257, 1})->Args({4097, 1})->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Prints the ratio of the two medians after the usual report.
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* mode : {"0", "1"}) {
        std::string a = std::string("R:257/scattered:") + mode, b = std::string("R:4097/scattered:") + mode;
        if (rep.medians.count(a) && rep.medians.count(b))
            std::printf("median ratio 4097 / 257 (%s): %.3f\n", *mode == '0' ? "sweeping" : "scattered", rep.medians[b] / rep.medians[a]);
    }
    benchmark::Shutdown();
    return 0;
}
