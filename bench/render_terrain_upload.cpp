// Re-uploading a terrain after a crater: the cost follows the changed window, not the map. Each
// iteration digs a crater (a height window and an alpha window) and sends what changed.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/render.h"
#include "platform/render/GLBackend.h"
#include "platform/terrain.h"

using namespace ct;

namespace {

// Times one crater edit plus its re-upload, at a map side of range(0) and a window side of
// range(1). The window is opened only to get a GL context, so 64×64 is enough; nothing is drawn.
void CraterUpload(benchmark::State& state) {
    int resolution = static_cast<int>(state.range(0)), window = static_cast<int>(state.range(1));
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    RenderService& rs = w.GetService<RenderService>();
    WindowOptions win;
    win.offscreen = true;
    win.width = 64;
    win.height = 64;
    if (!rs.OpenWindow(win)) {
        state.SkipWithError("no software OpenGL (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    auto data = std::make_shared<TerrainData>(resolution, Vec3{500, 50, 500}, resolution - 1, 4);
    RenderService::Backend& b = *rs.backend();
    b.MakeCurrent();
    b.PrepareTerrain(data);  // the first, whole upload
    // Waits for the whole-map upload, so that its cost does not leak into the first timed
    // iteration.
    glFinish();
    HeightGrid crater(window, window, 0.2f);
    AlphaGrid scorch(window, window, 4);
    for (int r = 0; r < window; ++r)
        for (int c = 0; c < window; ++c) scorch.at(r, c, 1) = 1;
    // Centres the window on the map: for 257 and 8 this gives 128 - 4 = 124, so rows and columns
    // 124 to 131 change.
    int x = resolution / 2 - window / 2;
    int64_t vertices = 0;
    for (auto _ : state) {
        data->SetHeights(x, x, crater);
        data->SetAlphamaps(x, x, scorch);
        ++b.frameIndex;
        GpuTerrain* g = b.PrepareTerrain(data);
        // GL may queue the upload and return early; waiting here puts its full cost inside the
        // iteration.
        glFinish();
        vertices += g->lastVerticesUploaded;
    }
    // The sum is divided by the iteration count, giving a figure to hold against mapVertices, 257
    // × 257 = 66049 for the smallest map.
    state.counters["verticesPerUpload"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
    state.counters["mapVertices"] = static_cast<double>(resolution) * resolution;
}

}  // namespace

BENCHMARK(CraterUpload)
    ->ArgNames({"resolution", "window"})
    ->ArgsProduct({{257, 513, 1025, 2049}, {8, 32}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The final 0 keeps a value the caller has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
