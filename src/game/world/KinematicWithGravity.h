#pragma once

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

// Makes a body kinematic and lets its object fall under the global gravity by moving the
// transform directly, while `useGravity` is on.
class KinematicWithGravity : public Component {
public:
    Ref<Rigidbody> rb;
    bool useGravity = true;
    Vec3 velocity{};

    void Start() override;
    void Update() override;
    static void Describe(Schema<KinematicWithGravity>& s);
};

}  // namespace ct
