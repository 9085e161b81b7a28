#pragma once

#include "platform/core.h"

namespace ct {

// Keeps a part from colliding with its parent object (the first collider of each).
class IgnoreParentCollision : public Component {
public:
    void Start() override;
    static void Describe(Schema<IgnoreParentCollision>& s);
};

}  // namespace ct
