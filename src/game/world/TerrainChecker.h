#pragma once

#include "platform/core.h"
#include "platform/terrain.h"

namespace ct {

// Reports once, on the first frame, whether a terrain can be deformed.
class TerrainChecker : public Component {
public:
    Ref<Terrain> terrain;
    void Start() override;
    static void Describe(Schema<TerrainChecker>& s);
};

}  // namespace ct
