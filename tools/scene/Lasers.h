// The laser rigs of the game scene: three catalogue entries, one per rig variant, their
// templates, their beam materials and the short-lived effects their hits spawn.
#pragma once

#include <vector>

#include "scene/SceneJson.h"

namespace scene {

std::vector<CatalogueEntry> LaserEntries();
// Templates and materials, paths under the assets folder.
std::vector<AssetFile> LaserAssets();

}  // namespace scene
