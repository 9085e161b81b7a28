/*
 * Removes the object destroyDelay seconds after its child count first falls below the number it
 * had in Start.
 */
#include "ParentDestroyIfChildDestroyed.h"

namespace ct {

void ParentDestroyIfChildDestroyed::Start() { initialChildCount = transform().childCount(); }

void ParentDestroyIfChildDestroyed::OnTransformChildrenChanged() {
    if (isDestroyScheduled) return;
    // With 4 children at the start, gaining one and then losing one leaves 4 and schedules
    // nothing.
    if (transform().childCount() < initialChildCount) {
        isDestroyScheduled = true;
        world().Destroy(gameObject(), destroyDelay);
    }
}

void ParentDestroyIfChildDestroyed::Describe(Schema<ParentDestroyIfChildDestroyed>& s) {
    s.Field("destroyDelay", &ParentDestroyIfChildDestroyed::destroyDelay);
    s.Private("initialChildCount", &ParentDestroyIfChildDestroyed::initialChildCount);
    s.Private("isDestroyScheduled", &ParentDestroyIfChildDestroyed::isDestroyScheduled);
}

CT_COMPONENT(ParentDestroyIfChildDestroyed)

}  // namespace ct
