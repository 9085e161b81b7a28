// A ring of orbiting lasers whose lines run to the ring's centre, plus a laser kept at the centre.
// LaserController1 closes the ring in, LaserController2 opens it out; they differ only in their
// defaults and the name of their duration.
#pragma once

#include <vector>

#include "game/beams/LaserRig.h"

namespace ct {

class OrbitLaserRig : public LaserRig {
public:
    std::vector<Ref<Transform>> orbitLasers;
    Ref<Transform> centerLaser;

    void Start() override;
    // A short line ahead of the laser (see LaserRig::SetupLine).
    void SetupLaser(Ref<Transform> laser, float width);
    // Both widths to `width`; the line from the laser to `targetCenter` (a world point), written in
    // the laser's own coordinates. Nothing for an unset laser or one without a line.
    void UpdateLaserWidth(Ref<Transform> laser, float width, Vec3 targetCenter);

    static void Describe(Schema<OrbitLaserRig>& s);

protected:
    void PlaceRing(float radius, float width) override;
};

}  // namespace ct
