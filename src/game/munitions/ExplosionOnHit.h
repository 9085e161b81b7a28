// Switches on a hidden explosion effect when a missile or a laser emitter collides with its
// object. The object itself stays; later hits find the effect already on.
#pragma once

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class ExplosionOnHit : public Component {
public:
    Ref<GameObject> explosionObject;

    void OnCollisionEnter(const Collision& collision) override;
    void ActivateExplosion();

    static void Describe(Schema<ExplosionOnHit>& s);
};

}  // namespace ct
