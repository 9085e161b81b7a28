/*
 * Adds gravity to a kept velocity each frame, then moves the body by it; without `rb` nothing
 * happens.
 */
#include "KinematicGravity.h"

namespace ct {

void KinematicGravity::Start() {
    if (rb) rb->isKinematic = true;
}

void KinematicGravity::Update() {
    Rigidbody* body = rb.get();
    if (!body) return;
    float dt = world().time.deltaTime;
    // Raised before the move: gravity of -10 over 0.1 seconds gives -1, and this frame already
    // falls 0.1.
    velocity += Physics::gravity(world()) * gravityScale * dt;
    body->MovePosition(body->position() + velocity * dt);
}

void KinematicGravity::Describe(Schema<KinematicGravity>& s) {
    s.Field("rb", &KinematicGravity::rb);
    s.Field("gravityScale", &KinematicGravity::gravityScale);
    s.Private("velocity", &KinematicGravity::velocity);
}

CT_COMPONENT(KinematicGravity)

}  // namespace ct
