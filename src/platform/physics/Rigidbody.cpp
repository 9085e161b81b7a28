// Rigid bodies: queued forces and moves, picked up by the physics service at the next step.
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

namespace {
// The null check on the object's own scene matters: with no prototype scene either, two nulls
// would compare equal and the body would never be registered.
bool InPrototypes(Component* c) { return c->gameObject()->scene() && c->gameObject()->scene() == c->world().prototypeScene(); }
}  // namespace

// Queued moves are not counted, since PushBody applies and clears them before it asks.
bool Rigidbody::Pending::any() const {
    return force != Vec3{} || torque != Vec3{} || impulse != Vec3{} || angularImpulse != Vec3{} ||
           velocityChange != Vec3{} || angularVelocityChange != Vec3{} || sleepRequest != 0;
}

// Calls add up until the next step, where PushBody applies the sums and clears them. A kinematic
// body drops the call here, and one made kinematic afterwards loses its queue at that step.
void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: pending.force += f; break;
        // Scaled by mass so that the solver's division cancels it; the floor matches the one
        // PushBody gives Bullet.
        case ForceMode::Acceleration: pending.force += f * std::max(mass, 1e-4f); break;
        case ForceMode::Impulse: pending.impulse += f; break;
        case ForceMode::VelocityChange: pending.velocityChange += f; break;
    }
}

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
    if (isKinematic) return;
    Vec3 r = p - worldCenterOfMass();
    float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force:
            pending.force += f;
            pending.torque += Vec3::Cross(r, f);
            break;
        case ForceMode::Acceleration:
            pending.force += f * m;
            pending.torque += Vec3::Cross(r, f * m);
            break;
        case ForceMode::Impulse:
            pending.impulse += f;
            pending.angularImpulse += Vec3::Cross(r, f);
            break;
        case ForceMode::VelocityChange:
            pending.velocityChange += f;
            // The linear part is already a velocity, but the spin goes through the inertia tensor,
            // so it is queued as an impulse of f times mass.
            pending.angularImpulse += Vec3::Cross(r, f * m);
            break;
    }
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    if (isKinematic) return;
    float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force: pending.torque += t; break;
        case ForceMode::Acceleration: pending.torque += t * m; break;
        case ForceMode::Impulse: pending.angularImpulse += t; break;
        case ForceMode::VelocityChange: pending.angularVelocityChange += t; break;
    }
}

void Rigidbody::AddExplosionForce(float strength, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
    if (isKinematic) return;
    Vec3 com = worldCenterOfMass();
    // The nearest point of the body's colliders.
    std::vector<Collider*> cols;
    // A body's children hold no triggers, so the fallback for an unregistered body filters them
    // out to match.
    if (auto* rec = static_cast<BodyRec*>(backend)) {
        for (ColRec* c : rec->children) cols.push_back(c->c);
    } else {
        cols = gameObject()->GetComponents<Collider>();
        std::erase_if(cols, [](Collider* c) { return c->isTrigger; });
    }
    Vec3 nearest = com;
    float d = Vec3::Distance(center, com);
    if (!cols.empty()) {
        d = 1e30f;
        for (Collider* c : cols) {
            Vec3 q = c->ClosestPoint(center);
            float dq = Vec3::Distance(q, center);
            if (dq < d) { d = dq; nearest = q; }
        }
    }
    float scale = 1;
    // Linear falloff by distance to the nearest point: with radius 10 and d 4 the scale is 0.6. A
    // radius of zero or less means full strength at any distance.
    if (radius > 0) {
        if (d >= radius) return;
        scale = 1 - d / radius;
    }
    // Lowering the centre tilts only the direction; the falloff keeps the real centre. For a
    // centre 3 units to the side at equal height, a modifier of 4 gives a push of 0.6 sideways and
    // 0.8 up.
    Vec3 from = center - Vec3{0, upwardsModifier, 0};
    Vec3 dir = (com - from).Normalized();
    if (dir == Vec3{}) dir = Vec3::Up();
    AddForceAtPosition(dir * (strength * scale), nearest, mode);
}

void Rigidbody::MovePosition(Vec3 p) {
    pending.hasMove = true;
    pending.movePosition = p;
}

void Rigidbody::MoveRotation(Quat q) {
    pending.hasRotate = true;
    pending.moveRotation = q.Normalized();
}

// A queued move reads back at once, although the transform changes only at the step.
Vec3 Rigidbody::position() const { return pending.hasMove ? pending.movePosition : transform().position(); }
Quat Rigidbody::rotation() const { return pending.hasRotate ? pending.moveRotation : transform().rotation(); }

// Both requests share one field, so the last call before the step wins. Sleeping zeroes the
// velocities after the queued impulses are applied.
void Rigidbody::Sleep() { pending.sleepRequest = -1; }
void Rigidbody::WakeUp() { pending.sleepRequest = 1; }

bool Rigidbody::IsSleeping() const {
    auto* rec = static_cast<BodyRec*>(backend);
    return rec && !rec->kinematic && !rec->body->isActive();
}

void Rigidbody::OnEnable() {
    if (InPrototypes(this)) return;
    world().GetService<PhysicsWorld>().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (backend) world().GetService<PhysicsWorld>().RemoveBody(this);
}

// The record can outlast the component when the service is no longer found; clearing its pointer
// keeps the service's teardown from writing to a dead component.
Rigidbody::~Rigidbody() {
    if (auto* rec = static_cast<BodyRec*>(backend)) {
        PhysicsWorld* s = world().FindService<PhysicsWorld>();
        if (s) s->RemoveBody(this);
        else rec->rb = nullptr;
    }
}

void Rigidbody::Describe(Schema<Rigidbody>& s) {
    s.Field("mass", &Rigidbody::mass);
    s.Field("drag", &Rigidbody::drag);
    s.Field("angularDrag", &Rigidbody::angularDrag);
    s.Field("isKinematic", &Rigidbody::isKinematic);
    s.Field("useGravity", &Rigidbody::useGravity);
    s.Field("freezeRotation", &Rigidbody::freezeRotation);
    s.Field("velocity", &Rigidbody::velocity);
    s.Field("angularVelocity", &Rigidbody::angularVelocity);
}

CT_COMPONENT(Rigidbody)

}  // namespace ct
