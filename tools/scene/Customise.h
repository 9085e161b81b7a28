// The customisable part of the game scene: objects tagged "color" that a player repaints (the
// town hall, the fountain, the shop signs of the south street), the customise button, the texture
// panel and the colour picker; and the small scene CustomiseDemo that shows the simple texture
// carousel alone.
#pragma once

#include <vector>

#include "scene/SceneJson.h"

namespace scene {

// The town hall and the fountain, in the order their texture and colour changers pick them:
// the town hall first.
std::vector<J> CustomiseLandmarks();
// Gives each house of the south street (the row outside its outer road) a shop sign tagged
// "color", so that it leaves with the house when a blast brings it down.
void AddShopSigns(J& town);
// The customise button, the texture panel (CompleteTextureChanger) and the colour picker
// (PermanentColorChangerf), as one child of the game's canvas.
J CustomiseInterface();
// The landmarks' and signs' materials, and scenes/CustomiseDemo.json.
std::vector<AssetFile> CustomiseFiles();

}  // namespace scene
