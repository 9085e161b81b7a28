/*
 * Switches off the collider pair once, at Start; without a parent or either collider it does
 * nothing, and a later change of parent is not followed.
 */
#include "IgnoreParentCollision.h"

#include "platform/physics.h"

namespace ct {

void IgnoreParentCollision::Start() {
    Transform* parent = transform().parent();
    if (!parent) return;
    auto* own = GetComponent<Collider>();
    auto* theirs = parent->gameObject()->GetComponent<Collider>();
    if (own && theirs) Physics::IgnoreCollision(*own, *theirs, true);
}

void IgnoreParentCollision::Describe(Schema<IgnoreParentCollision>&) {}

CT_COMPONENT(IgnoreParentCollision)

}  // namespace ct
