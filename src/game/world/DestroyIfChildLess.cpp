/*
 * Checks the direct children every frame: with minChildren at 8, eight keep the object and seven
 * remove it.
 */
#include "DestroyIfChildLess.h"

namespace ct {

void DestroyIfChildLess::Update() {
    if (transform().childCount() < minChildren) world().Destroy(gameObject());
}

void DestroyIfChildLess::Describe(Schema<DestroyIfChildLess>& s) { s.Field("minChildren", &DestroyIfChildLess::minChildren); }

CT_COMPONENT(DestroyIfChildLess)

}  // namespace ct
