// Models of the big bombs and of the town's breakable landmarks: the nuclear bomb, the water
// tower and the billboard that shatter, and the bunker that flashes when hit.
#pragma once

#include <vector>

#include "MeshLibrary.h"

namespace ct::content {

std::vector<GeneratedMesh> BombsMeshes();

}  // namespace ct::content
