// Finding the present objects with a tag costs the number of tagged objects, not the world's size.
#include <benchmark/benchmark.h>

#include "platform/core.h"

using namespace ct;

static void FindTagged(benchmark::State& state) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    const int total = static_cast<int>(state.range(0));
    for (int i = 0; i < total; ++i) {
        GameObject* go = w.CreateGameObject("o");
        if (i % (total / 10) == 0) go->SetTag("rumah");
        else if (i % 3 == 0) go->SetTag("pohon");
    }
    size_t found = 0;
    for (auto _ : state) {
        auto v = w.FindGameObjectsWithTag("rumah");
        found = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(FindTagged)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
