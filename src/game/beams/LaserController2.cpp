/*
 * Registers this rig and exposes expandDuration next to the fields it inherits.
 */
#include "game/beams/LaserController2.h"

namespace ct {

void LaserController2::Describe(Schema<LaserController2>& s) {
    s.Inherit<OrbitLaserRig>();
    s.Field("expandDuration", &LaserController2::expandDuration);
}

CT_COMPONENT(LaserController2)

}  // namespace ct
