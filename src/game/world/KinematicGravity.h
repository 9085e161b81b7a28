#pragma once

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

// Lets a kinematic body fall under the global gravity (scaled) through kinematic moves.
class KinematicGravity : public Component {
public:
    Ref<Rigidbody> rb;
    float gravityScale = 1;
    Vec3 velocity{};

    void Start() override;
    void Update() override;
    static void Describe(Schema<KinematicGravity>& s);
};

}  // namespace ct
