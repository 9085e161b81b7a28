// One fixed step: sync, simulate, write the results back to the transforms.
#include <algorithm>
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

PhysicsWorld::Counts PhysicsWorld::counts() const {
    Counts c;
    for (const auto& b : impl_->bodies) {
        if (!b->inWorld) continue;
        ++c.bodies;
        if (!b->kinematic) {
            ++c.dynamicBodies;
            if (b->body->isActive()) ++c.awakeBodies;
        } else if (b->body->isActive()) {
            ++c.awakeKinematic;
        }
    }
    c.examinedPairs = impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
    for (const auto& r : impl_->colliders)
        if (r->shape) ++c.colliders;
    return c;
}

void PhysicsWorld::FixedStep(float dt) {
    Impl& I = *impl_;
    if (dt <= 0) return;
    I.Sync(true, dt);
    for (auto& b : I.bodies) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
    I.dyn.stepSimulation(dt, 0);
    I.ForgetRays();
    for (auto& bp : I.bodies) {
        BodyRec* b = bp.get();
        if (b->kinematic || !b->inWorld) continue;
        btRigidBody* body = b->body.get();
        Rigidbody* rb = b->rb;
        rb->velocity = FromBt(body->getLinearVelocity());
        rb->angularVelocity = FromBt(body->getAngularVelocity());
        b->lastVel = rb->velocity;
        b->lastAngVel = rb->angularVelocity;
        if (!body->isActive() && b->transformVersion == rb->transform().version()) continue;
        const btTransform& t = body->getWorldTransform();
        Transform& tr = rb->transform();
        uint64_t before = tr.version();
        tr.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        b->transformVersion = tr.version();
        // The solid colliders on the body's own object moved with it, as Bullet already has them:
        // the next sync need not look at their placement again. (Triggers are objects of their
        // own, placed at the sync.)
        for (ColRec* r : b->children)
            if (r->transformVersion == before && !r->trigger && &r->c->transform() == &tr) r->transformVersion = b->transformVersion;
    }
    I.CollectAndDeliver();
}

}  // namespace ct
