/*
 * Logs a single verdict on the terrain without changing its data; the first failed test ends the
 * check, so later tests can rely on earlier ones.
 */
#include "TerrainChecker.h"

namespace ct {

void TerrainChecker::Start() {
    if (!terrain) terrain = GetComponent<Terrain>();
    if (!terrain) {
        log().Warning("❌ Tidak ada Terrain component di GameObject ini.");
        return;
    }
    TerrainData* d = terrain->data();
    if (!d) {
        log().Warning("❌ Terrain tidak punya TerrainData → tidak bisa dideformasi.");
        return;
    }
    // A resolution of 64 passes and 63 gets the warning.
    if (d->heightmapResolution() < 64) {
        log().Warning("⚠ Heightmap resolution terlalu rendah, deformasi mungkin tidak kelihatan.");
        return;
    }
    log().Info("✅ Terrain ini support deformasi (SetHeights).");
}

void TerrainChecker::Describe(Schema<TerrainChecker>& s) { s.Field("terrain", &TerrainChecker::terrain); }

CT_COMPONENT(TerrainChecker)

}  // namespace ct
