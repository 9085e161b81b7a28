// Sits on an explodable object (a car with its CarExplodable): a missile touching or entering it,
// or a laser emitter aiming its beam line at it, sends "Explode" to the object and everything
// below it and removes the object. The touching missile is removed at once.
#pragma once

#include <string>

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class MissileExplosionTrigger : public Component {
public:
    std::string missileTag = "Missile";
    std::string laserTag = "Laser";
    float laserMaxDistance = 50;  // length of each emitter's beam line that is tested

    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
    // The beam-line test: geometric, whether or not the emitter's beam is visible. Something in
    // between stops it.
    void Update() override;

    void HitByLaser(Vec3 hitPoint);
    void HitBymisile(Vec3 hitPoint);
    void StartExplosion(Vec3 pos);

    static void Describe(Schema<MissileExplosionTrigger>& s);
};

}  // namespace ct
