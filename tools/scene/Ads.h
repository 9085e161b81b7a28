// The advertising objects: the configuration loader that the first scene of a run holds, and the
// two networks' front-ends with the selectors between them, which the game scene holds.
#pragma once

#include <vector>

#include "scene/SceneJson.h"

namespace scene {

// The object "ConfigLoader" with the json4 loader (kept across scene loads).
J ConfigLoader();
// Root objects of the game scene, one component each: a copy of the Unity Ads components or of
// the rewarded selector removes its own object when the scene is entered again.
std::vector<J> AdObjects();

}  // namespace scene
