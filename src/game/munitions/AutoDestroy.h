#pragma once

#include "platform/core.h"

namespace ct {

// Removes an effect a set time after its first frame, so spawned effects never pile up.
class AutoDestroy : public Component {
public:
    float destroyAfter = 10;

    void Start() override;
    static void Describe(Schema<AutoDestroy>& s);
};

}  // namespace ct
