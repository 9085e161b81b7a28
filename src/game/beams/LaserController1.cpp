/*
 * Registers this rig and exposes focusDuration next to the fields it inherits.
 */
#include "game/beams/LaserController1.h"

namespace ct {

void LaserController1::Describe(Schema<LaserController1>& s) {
    s.Inherit<OrbitLaserRig>();
    s.Field("focusDuration", &LaserController1::focusDuration);
}

CT_COMPONENT(LaserController1)

}  // namespace ct
