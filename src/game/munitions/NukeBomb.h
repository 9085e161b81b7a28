// Spawns a copy of the blast effect at its own place each time the "Fire1" button goes down.
#pragma once

#include "platform/core.h"

namespace ct {

class NukeBomb : public Component {
public:
    Template Prefab;

    void Update() override;

    static void Describe(Schema<NukeBomb>& s);
};

}  // namespace ct
