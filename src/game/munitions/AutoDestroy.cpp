/*
 * Schedules the object's removal once, in Start, and leaves the countdown to the world.
 */
#include "AutoDestroy.h"

namespace ct {

void AutoDestroy::Start() { world().Destroy(gameObject(), destroyAfter); }

void AutoDestroy::Describe(Schema<AutoDestroy>& s) {
    s.Header("Auto Destroy Settings").Field("destroyAfter", &AutoDestroy::destroyAfter);
}

CT_COMPONENT(AutoDestroy)

}  // namespace ct
