/*
 * Keeps a ring of lasers pointed at a common centre. Start gives every line its default shape at
 * the start width, then LaserRig's Update calls PlaceRing each frame. There a laser is moved
 * before its line is aimed, because the line's end is worked out from the laser's current place.
 */
#include "game/beams/OrbitLaserRig.h"

#include "platform/render.h"

namespace ct {

void OrbitLaserRig::Describe(Schema<OrbitLaserRig>& s) {
    s.Inherit<LaserRig>();
    s.Field("orbitLasers", &OrbitLaserRig::orbitLasers);
    s.Field("centerLaser", &OrbitLaserRig::centerLaser);
    s.Operation("SetupLaser", &OrbitLaserRig::SetupLaser);
    s.Operation("UpdateLaserWidth", &OrbitLaserRig::UpdateLaserWidth);
}

void OrbitLaserRig::Start() {
    activeTime = 0;
    for (const Ref<Transform>& laser : orbitLasers) SetupLaser(laser, startWidth);
    SetupLaser(centerLaser, startWidth);
    BeginRing();
}

void OrbitLaserRig::SetupLaser(Ref<Transform> laser, float width) { SetupLine(laser.get(), width); }

void OrbitLaserRig::UpdateLaserWidth(Ref<Transform> laserRef, float width, Vec3 targetCenter) {
    // The line's points are in the laser's own coordinates, so the world centre is converted: an
    // unrotated, unscaled laser at (5, 0, 0) with its centre at the origin gets (-5, 0, 0).
    if (Transform* laser = laserRef.get()) SetupLine(laser, width, laser->InverseTransformPoint(targetCenter));
}

void OrbitLaserRig::PlaceRing(float radius, float width) {
    int n = static_cast<int>(orbitLasers.size());
    for (int i = 0; i < n; ++i) {
        Transform* laser = orbitLasers[static_cast<size_t>(i)].get();
        if (!laser) continue;
        laser->SetPosition(RingPosition(center, world().time.time, rotationSpeed, i, n, radius));
        UpdateLaserWidth(laser, width, center);
    }
    if (Transform* c = centerLaser.get()) {
        c->SetPosition(center);
        UpdateLaserWidth(c, width, center);
    }
}

}  // namespace ct
