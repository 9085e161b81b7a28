/*
 * Passes the key press and the ClearDebris operation alike to the world's DebrisBudget, so only
 * pieces listed there go, and logs the number, even 0.
 */
#include "game/world/DebrisControls.h"

#include "game/world/DebrisBudget.h"

namespace ct {

void DebrisControls::Describe(Schema<DebrisControls>& s) {
    s.Field("clearKey", &DebrisControls::clearKey);
    s.Operation("ClearDebris", &DebrisControls::ClearDebris);
}

void DebrisControls::Update() {
    if (world().GetService<Input>().GetKeyDown(clearKey)) ClearDebris();
}

void DebrisControls::ClearDebris() {
    int n = DebrisBudget::Of(world()).ClearAll();
    log().Info("Debris cleared: " + std::to_string(n));
}

CT_COMPONENT(DebrisControls)

}  // namespace ct
