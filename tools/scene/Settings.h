// The game scene's settings: the drawing quality (Low, Medium, High) in a drop-down under the
// screenshot hint, top right.
#pragma once

#include "scene/SceneJson.h"

namespace scene {

// A child of the game's canvas at "Canvas/Quality".
J QualityMenu();

}  // namespace scene
