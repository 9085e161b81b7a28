// Orbiting lasers aimed at a centre laser; the ring opens out (by default from 0.5 to 5 units)
// over expandDuration seconds while the lines narrow.
#pragma once

#include "game/beams/OrbitLaserRig.h"

namespace ct {

class LaserController2 : public OrbitLaserRig {
public:
    float expandDuration = 3;

    LaserController2() {
        startRadius = 0.5f;
        endRadius = 5;
    }

    static void Describe(Schema<LaserController2>& s);

protected:
    float ChangeDuration() const override { return expandDuration; }
};

}  // namespace ct
