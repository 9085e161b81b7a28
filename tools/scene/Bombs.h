// The big bombs of the game scene: the Nuke (a heavy bomb and its nuclear blast: fireball,
// mushroom cloud, growing shock wave, fading blast light, rumble) and the Black Hole (it lands,
// pulls the nearby parts into its orbit and hurls them), with the town's landmarks that show
// them off: water towers and billboards that shatter, bunkers that flash when hit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scene/SceneJson.h"

namespace scene {

// The catalogue entries, in the order they follow the others.
std::vector<CatalogueEntry> BombsEntries();
// Water towers, billboards and bunkers placed in the gaps of the outer streets.
std::vector<J> BombsLandmarks();
// What the camera rig carries for the blast: a child tagged "Player" that the shock wave reaches.
J PlayerTarget();
// The settings object's "clear debris" key.
J DebrisControls();
// The materials of this area; write them before anything that names them.
std::vector<AssetFile> BombsMaterials();
// The templates, in the order to build and write them: each after the files it names.
std::vector<std::pair<std::string, J (*)()>> BombsTemplates();

}  // namespace scene
