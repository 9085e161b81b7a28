// Orbiting lasers aimed at a centre laser; the ring closes in (by default from 5 to 0.5 units)
// over focusDuration seconds while the lines narrow.
#pragma once

#include "game/beams/OrbitLaserRig.h"

namespace ct {

class LaserController1 : public OrbitLaserRig {
public:
    float focusDuration = 3;

    static void Describe(Schema<LaserController1>& s);

protected:
    float ChangeDuration() const override { return focusDuration; }
};

}  // namespace ct
