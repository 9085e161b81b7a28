// Effect templates shared by the content areas of the game scene.
#pragma once

#include "scene/SceneJson.h"

namespace scene {

// An explosion: a fireball, smoke, sparks, thrown dirt and a short flash, with its own bang.
// `size` 1 is a missile; the whole effect lasts under two seconds, the time the munition gives
// the copy it spawns.
J ExplosionEffect(const std::string& name, float size, const std::string& sound, float lifetime);

}  // namespace scene
