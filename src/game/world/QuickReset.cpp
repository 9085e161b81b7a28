/*
 * Writes zero to the whole heightmap when R goes down.
 */
#include "QuickReset.h"

#include "platform/input.h"

namespace ct {

void QuickReset::Update() {
    if (!world().GetService<Input>().GetKeyDown(Key::R)) return;
    // The search runs only while the field is empty, so an assigned terrain wins and a found one
    // is kept.
    if (!terrain) terrain = world().FindObjectOfType<Terrain>();
    if (!terrain) return;
    TerrainData* d = terrain->data();
    if (!d) return;
    int R = d->heightmapResolution();
    d->SetHeights(0, 0, HeightGrid(R, R, 0.0f));
    log().Info("TERRAIN RESET!");
}

void QuickReset::Describe(Schema<QuickReset>& s) { s.Field("terrain", &QuickReset::terrain); }

CT_COMPONENT(QuickReset)

}  // namespace ct
