/*
 * Supplies LaserRig with a plain ring of lasers. Start prepares the lines and fixes the centre;
 * after that the base class's Update works out radius and width and passes them to PlaceRing each
 * frame until the rig is removed.
 */
#include "game/beams/LaserController.h"

#include "platform/render.h"

namespace ct {

void LaserController::Describe(Schema<LaserController>& s) {
    s.Inherit<LaserRig>();
    s.Field("lasers", &LaserController::lasers);
    s.Field("focusDuration", &LaserController::focusDuration);
}

void LaserController::Start() {
    activeTime = 0;
    for (const Ref<Transform>& laser : lasers) SetupLine(laser.get(), startWidth);
    BeginRing();
}

void LaserController::PlaceRing(float radius, float width) {
    // Unset entries count too: four slots with one empty still stand 90 degrees apart.
    int n = static_cast<int>(lasers.size());
    for (int i = 0; i < n; ++i) {
        Transform* laser = lasers[static_cast<size_t>(i)].get();
        if (!laser) continue;  // its slot stays empty; the others keep their spacing
        laser->SetPosition(RingPosition(center, world().time.time, rotationSpeed, i, n, radius));
        if (auto* line = laser->gameObject()->GetComponent<LineRenderer>()) line->SetWidth(width, width);
    }
}

CT_COMPONENT(LaserController)

}  // namespace ct
