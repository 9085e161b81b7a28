/*
 * Sums gravity into a velocity and shifts the transform by it each frame, even when no body was
 * found.
 */
#include "KinematicWithGravity.h"

namespace ct {

void KinematicWithGravity::Start() {
    if (!rb) rb = GetComponent<Rigidbody>();
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = true;
        // The body's own switch, not this component's: `velocity` alone should drive the fall.
        body->useGravity = false;
    }
}

void KinematicWithGravity::Update() {
    // Velocity is kept while switched off, so the fall resumes at its earlier speed.
    if (!useGravity) return;
    float dt = world().time.deltaTime;
    velocity += Physics::gravity(world()) * dt;
    transform().SetPosition(transform().position() + velocity * dt);
}

void KinematicWithGravity::Describe(Schema<KinematicWithGravity>& s) {
    s.Field("rb", &KinematicWithGravity::rb);
    s.Field("useGravity", &KinematicWithGravity::useGravity);
    s.Private("velocity", &KinematicWithGravity::velocity);
}

CT_COMPONENT(KinematicWithGravity)

}  // namespace ct
