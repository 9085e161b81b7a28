// Bringing Bullet up to date with the components before a step or a query.
#include <algorithm>
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

void PhysicsWorld::Impl::SyncForQuery() {
    if (syncedFrame != world.time.frameCount) {
        SyncPlacements();
    } else if (syncedSerial != serial) {
        SyncAdded();
    }
}

// The first query of a frame needs the colliders and bodies where their transforms are now, not a
// look at every collider's settings and every body's velocities and mass: those are taken at the
// next step, before they can matter. What was added or rebuilt is taken in full.
void PhysicsWorld::Impl::SyncPlacements() {
    ForgetRays();
    for (ColRec* r : addedColliders) SyncCollider(r, false);
    addedColliders.clear();
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColRec* r = colliders[i].get();
        if (r->c->transform().version() != r->transformVersion) SyncCollider(r, false);
    }
    SyncStructureAndBodies(0, false);
    for (auto& b : bodies) PlaceBody(b.get());
    syncedFrame = world.time.frameCount;
}

// Later in a frame, a query needs what was added, removed or rebuilt since the frame's first
// sync, not another look at every collider: the town's thousand still colliders have not moved
// for it, and the beams' queries follow every explosion that adds an object.
void PhysicsWorld::Impl::SyncAdded() {
    ForgetRays();
    for (ColRec* r : addedColliders) SyncCollider(r, false);
    addedColliders.clear();
    SyncStructureAndBodies(0, false);
}

void PhysicsWorld::Impl::Sync(bool forStep, float dt) {
    ForgetRays();
    addedColliders.clear();
    // Colliders: shape edits, scale changes, moves, re-parenting.
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(colliders[i].get(), forStep);
    SyncStructureAndBodies(dt, true);
}

void PhysicsWorld::Impl::SyncCollider(ColRec* r, bool forStep) {
    Collider* c = r->c;
    bool sigChanged = SignatureChanged(r);
    uint64_t ver = c->transform().version();
    bool moved = ver != r->transformVersion;
    bool rebuild = sigChanged;
    if (sigChanged && r->trigger != c->isTrigger) {
        // Trigger flag changed: the collider moves between its own object and its body.
        BodyRec* b = r->body;
        if (b && !r->trigger) {
            std::erase(b->children, r);
            RebuildBody(b);
        } else {
            RemoveOwnObject(r);
        }
        r->trigger = c->isTrigger;
        r->body = nullptr;
        BuildShape(r, false);
        AddOwnObject(r);
        structureDirty = true;
        rebuild = false;
    }
    if (moved) {
        r->transformVersion = ver;
        Vec3 S = c->transform().lossyScale();
        if (!r->terrain && (S - r->scale).SqrMagnitude() > 1e-10f) rebuild = true;
        // A collider on its body's own object stays with it; only one lower down can have
        // been moved under another body.
        if (!r->terrain && !(r->body && &r->body->rb->transform() == &c->transform())) {
            BodyRec* want = FindBody(c);
            if (want != r->body) { Attach(r, want); rebuild = false; }
        }
    }
    if (rebuild) {
        if (r->body && !r->trigger) {
            BuildShape(r, !r->body->rb->isKinematic);
            r->body->dirty = true;
        } else {
            RemoveOwnObject(r);
            BuildShape(r, false);
            AddOwnObject(r);
        }
    } else if (moved) {
        if (r->body && !r->trigger) {
            if (&r->body->rb->transform() != &c->transform()) {
                btTransform local = ChildLocal(r->body, r);
                if (!SameTransform(local, r->childLocal)) {
                    r->childLocal = local;
                    if (r->body->plain) {
                        r->body->dirty = true;  // the shape must move off the body's origin
                    } else if (r->body->solid && !r->body->dirty) {
                        int n = r->body->compound->getNumChildShapes();
                        for (int k = 0; k < n; ++k)
                            if (r->body->compound->getChildShape(k) == r->shape.get())
                                r->body->compound->updateChildTransform(k, local, true);
                        if (r->body->inWorld) dyn.updateSingleAabb(r->body->body.get());
                    }
                }
            }
        } else {
            PlaceOwnObject(r);
            if (r->trigger && r->obj) {
                r->obj->forceActivationState(ACTIVE_TAG);
                r->awakeSteps = 2;
            }
        }
    }
    if (forStep && r->trigger && r->obj && r->awakeSteps > 0 && --r->awakeSteps == 0)
        r->obj->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::SyncStructureAndBodies(float dt, bool everyBody) {
    bool forStep = dt > 0;
    if (structureDirty) {
        structureDirty = false;
        for (auto& cr : colliders) {
            ColRec* r = cr.get();
            if (r->terrain) continue;
            BodyRec* want = FindBody(r->c);
            if (want != r->body) Attach(r, want);
        }
    }
    for (auto& b : bodies) {
        bool rebuild = b->dirty || b->kinematic != b->rb->isKinematic;
        if (rebuild) RebuildBody(b.get());
        if (everyBody || rebuild) PushBody(b.get(), forStep ? dt : 0);
    }
    if (everyBody) syncedFrame = world.time.frameCount;
    syncedSerial = serial;
}

// A body whose transform was moved by a script is put where the transform now is.
void PhysicsWorld::Impl::PlaceBody(BodyRec* b) {
    const Transform& tr = b->rb->transform();
    uint64_t ver = tr.version();
    if (ver == b->transformVersion) return;
    b->transformVersion = ver;
    btRigidBody* body = b->body.get();
    btTransform t = ObjectTransform(tr);
    body->setWorldTransform(t);
    if (!b->kinematic) body->setInterpolationWorldTransform(t);
    body->activate(true);
    if (b->inWorld) dyn.updateSingleAabb(body);
}

void PhysicsWorld::Impl::PushBody(BodyRec* b, float dt) {
    Rigidbody* rb = b->rb;
    btRigidBody* body = b->body.get();
    bool stepping = dt > 0;
    Rigidbody::Pending& p = rb->pending;
    if (stepping && (p.hasMove || p.hasRotate)) {
        Transform& t = rb->transform();
        if (p.hasMove && p.hasRotate) t.SetPositionAndRotation(p.movePosition, p.moveRotation);
        else if (p.hasMove) t.SetPosition(p.movePosition);
        else t.SetRotation(p.moveRotation);
        p.hasMove = p.hasRotate = false;
    }
    PlaceBody(b);
    if (b->mass != rb->mass && !b->kinematic) {
        float mass = std::max(rb->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        body->getCollisionShape()->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
        b->mass = rb->mass;
    }
    if (b->gravity != rb->useGravity) {
        b->gravity = rb->useGravity;
        if (!rb->useGravity || b->kinematic) {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        } else {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(ToBt(gravity));
            body->activate(true);
        }
    }
    if (b->freezeRotation != rb->freezeRotation) {
        b->freezeRotation = rb->freezeRotation;
        body->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
    }
    if (stepping && (b->drag != rb->drag || b->angularDrag != rb->angularDrag || b->dt != dt)) {
        // v is multiplied by (1 − drag × dt) per step; Bullet's damping multiplies by (1 − d)^dt.
        auto toBt = [dt](float drag) {
            float keep = Mathf::Clamp01(1 - drag * dt);
            return 1 - std::pow(keep, 1 / dt);
        };
        body->setDamping(toBt(std::max(rb->drag, 0.0f)), toBt(std::max(rb->angularDrag, 0.0f)));
        b->drag = rb->drag;
        b->angularDrag = rb->angularDrag;
        b->dt = dt;
    }
    if (b->kinematic) {
        // A move asked for (MovePosition) waits for the step, even past a query's sync.
        if (stepping) p = Rigidbody::Pending{};
        return;
    }
    if (rb->velocity != b->lastVel) {
        body->setLinearVelocity(ToBt(rb->velocity));
        body->activate(true);
        b->lastVel = rb->velocity;
    }
    if (rb->angularVelocity != b->lastAngVel) {
        body->setAngularVelocity(ToBt(rb->angularVelocity));
        body->activate(true);
        b->lastAngVel = rb->angularVelocity;
    }
    if (!stepping) return;
    if (p.any()) {
        body->activate(true);
        if (p.velocityChange != Vec3{}) body->setLinearVelocity(body->getLinearVelocity() + ToBt(p.velocityChange));
        if (p.angularVelocityChange != Vec3{}) body->setAngularVelocity(body->getAngularVelocity() + ToBt(p.angularVelocityChange));
        if (p.impulse != Vec3{}) body->applyCentralImpulse(ToBt(p.impulse));
        if (p.angularImpulse != Vec3{}) body->applyTorqueImpulse(ToBt(p.angularImpulse));
        if (p.force != Vec3{}) body->applyCentralForce(ToBt(p.force));
        if (p.torque != Vec3{}) body->applyTorque(ToBt(p.torque));
        if (p.sleepRequest > 0) body->activate(true);
        if (p.sleepRequest < 0) {
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setActivationState(ISLAND_SLEEPING);
        }
    }
    p = Rigidbody::Pending{};
}

}  // namespace ct
