#pragma once

#include "platform/core.h"
#include "platform/terrain.h"

namespace ct {

// Flattens the terrain to its lowest level when R is pressed.
class QuickReset : public Component {
public:
    Ref<Terrain> terrain;
    void Update() override;
    static void Describe(Schema<QuickReset>& s);
};

}  // namespace ct
