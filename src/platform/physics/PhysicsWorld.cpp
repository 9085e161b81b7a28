// The physics service on Bullet: bodies and colliders mirrored from their components, one step per
// fixed step, contacts buffered and delivered as entry hooks after the step. This file holds the
// service itself: registration of bodies and colliders and the broadphase pair filter.
#include <algorithm>
#include <cmath>

#include "GroundContact.h"
#include "PhysicsImpl.h"

namespace ct {

uint64_t IgnoreKey(const Collider& a, const Collider& b) {
    uint64_t x = (static_cast<uint64_t>(a.handle().index) << 8) ^ a.handle().generation;
    uint64_t y = (static_cast<uint64_t>(b.handle().index) << 8) ^ b.handle().generation;
    if (x > y) std::swap(x, y);
    return x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6) + (x >> 2));
}

// ---- pair filter --------------------------------------------------------------------------------

namespace {

bool ObjectHasHook(const GameObject* go, uint8_t hook) {
    for (const auto& c : go->components())
        if (c->hooks() & hook) return true;
    return false;
}

// Whether any component would hear an entry hook of this simulation object: those on each
// collider's object and on the body's object.
bool HasReceiver(const btCollisionObject* o, uint8_t hook) {
    if (ColRec* c = AsCollider(o)) {
        if (ObjectHasHook(c->c->gameObject(), hook)) return true;
        return c->body && ObjectHasHook(c->body->rb->gameObject(), hook);
    }
    if (BodyRec* b = AsBody(o)) {
        if (ObjectHasHook(b->rb->gameObject(), hook)) return true;
        for (const ColRec* c : b->children)
            if (ObjectHasHook(c->c->gameObject(), hook)) return true;
    }
    return false;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!p0->m_collisionFilterGroup || !p1->m_collisionFilterGroup) return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    BodyRec* b0 = AsBody(o0);
    BodyRec* b1 = AsBody(o1);
    ColRec* c0 = AsCollider(o0);
    ColRec* c1 = AsCollider(o1);
    BodyRec* owner0 = b0 ? b0 : (c0 ? c0->body : nullptr);
    BodyRec* owner1 = b1 ? b1 : (c1 ? c1->body : nullptr);
    if (owner0 && owner0 == owner1) return false;  // parts of one body
    bool trig = (c0 && c0->trigger) || (c1 && c1->trigger);
    if (!trig && !owner0 && !owner1) return false;  // two static colliders
    bool dynamic0 = owner0 && !owner0->kinematic, dynamic1 = owner1 && !owner1->kinematic;
    if (!dynamic0 && !dynamic1) {
        // No side is pushed by the simulation, so the pair only matters for its entry hooks.
        uint8_t hook = trig ? Component::HOOK_TRIGGER_ENTER : Component::HOOK_COLLISION_ENTER;
        if (!HasReceiver(o0, hook) && !HasReceiver(o1, hook)) return false;
    }
    if (!impl.ignored.empty()) {
        auto list = [](BodyRec* b, ColRec* c) {
            std::vector<ColRec*> v;
            if (c) v.push_back(c);
            else if (b) v = b->children;
            return v;
        };
        for (ColRec* x : list(b0, c0))
            for (ColRec* y : list(b1, c1))
                if (impl.IsIgnored(x, y)) return false;
    }
    return true;
}

bool PhysicsWorld::Impl::IsIgnored(const ColRec* a, const ColRec* b) const {
    return ignored.count(IgnoreKey(*a->c, *b->c)) != 0;
}

// ---- service ------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w, PhysicsWorld& s) : world(w), service(s) {
    dyn.setGravity(ToBt(gravity));
    dyn.getPairCache()->setOverlapFilterCallback(&filter);
    dyn.setForceUpdateAllAabbs(false);
    dispatcher.setNearCallback(&Impl::NearCallback);
    InstallGroundContacts(dispatcher, groundContacts);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        RemoveBodyFromWorld(b.get());
        if (b->rb) b->rb->backend = nullptr;
    }
    for (auto& c : colliders) {
        RemoveOwnObject(c.get());
        if (c->terrainData && c->terrainListener) c->terrainData->RemoveHeightsListener(c->terrainListener);
        if (c->c) c->c->backend = nullptr;
    }
}

PhysicsWorld::PhysicsWorld(World& w) : world_(w), impl_(std::make_unique<Impl>(w, *this)) {}
PhysicsWorld::~PhysicsWorld() = default;
std::unique_ptr<PhysicsWorld> PhysicsWorld::CreateService(World& w) { return std::make_unique<PhysicsWorld>(w); }

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->backend) return;
    Impl& I = *impl_;
    auto rec = std::make_unique<BodyRec>();
    rec->rb = rb;
    rec->owner = rb->gameObject();
    ++I.bodyOwners[rec->owner];
    rec->ref = Ref<Rigidbody>(rb);
    rec->order = I.nextOrder++;
    rec->slot = I.bodies.size();
    rec->placeholder = std::make_unique<btSphereShape>(0.05f);
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, rec->placeholder.get(), btVector3(1, 1, 1));
    rec->body = std::make_unique<btRigidBody>(ci);
    rec->body->setUserIndex(TAG_BODY);
    rec->body->setUserPointer(rec.get());
    btTransform t = I.ObjectTransform(rb->transform());
    rec->body->setWorldTransform(t);
    rec->body->setInterpolationWorldTransform(t);
    rec->transformVersion = rb->transform().version();
    rec->lastVel = rb->velocity;
    rec->lastAngVel = rb->angularVelocity;
    rec->body->setLinearVelocity(ToBt(rb->velocity));
    rec->body->setAngularVelocity(ToBt(rb->angularVelocity));
    rb->backend = rec.get();
    I.bodies.push_back(std::move(rec));
    I.structureDirty = true;
    ++I.serial;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    auto* rec = static_cast<BodyRec*>(rb->backend);
    if (!rec) return;
    impl_->DestroyBody(rec);
}

void PhysicsWorld::Impl::DestroyBody(BodyRec* rec) {
    RemoveBodyFromWorld(rec);
    rec->children.clear();
    // Its colliders stay in the world as static ones (until a body above them takes them again),
    // unless they are being removed with their object: a debris piece leaves with its body, and
    // building its static shape only to remove it next would cost more than the removal itself.
    for (auto& c : colliders)
        if (c->body == rec) {
            c->body = nullptr;
            if (!c->trigger && !(c->c && c->c->gameObject()->IsDestroying())) {
                BuildShape(c.get(), false);
                AddOwnObject(c.get());
            }
        }
    if (rec->rb) rec->rb->backend = nullptr;
    if (auto it = bodyOwners.find(rec->owner); it != bodyOwners.end() && --it->second == 0) bodyOwners.erase(it);
    size_t slot = rec->slot;
    std::swap(bodies[slot], bodies.back());
    bodies[slot]->slot = slot;
    bodies.pop_back();
    structureDirty = true;
    ++serial;
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->backend) return;
    Impl& I = *impl_;
    auto rec = std::make_unique<ColRec>();
    rec->c = c;
    rec->ref = Ref<Collider>(c);
    rec->order = I.nextOrder++;
    rec->slot = I.colliders.size();
    rec->trigger = c->isTrigger;
    rec->terrain = c->kind() == Collider::Kind::Terrain;
    c->backend = rec.get();
    ColRec* r = rec.get();
    I.colliders.push_back(std::move(rec));
    I.addedColliders.push_back(r);
    I.SignatureChanged(r);  // records the current parameters
    r->transformVersion = c->transform().version();
    r->scale = c->transform().lossyScale();
    BodyRec* b = r->terrain ? nullptr : I.FindBody(c);
    r->body = b;
    I.BuildShape(r, b && !b->rb->isKinematic);
    if (b && !r->trigger) {
        b->children.push_back(r);
        b->dirty = true;
    } else {
        I.AddOwnObject(r);
    }
    // Its body was found above; the other colliders' bodies are unchanged, so the pass that finds
    // every collider's body again is not needed.
    ++I.serial;
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    auto* rec = static_cast<ColRec*>(c->backend);
    if (!rec) return;
    impl_->DestroyCollider(rec);
}

void PhysicsWorld::Impl::DestroyCollider(ColRec* rec) {
    RemoveOwnObject(rec);
    if (rec->body && !rec->trigger) {
        std::erase(rec->body->children, rec);
        rec->body->dirty = true;
        // The compound still points at this shape: rebuild before the shape goes.
        RebuildBody(rec->body);
    }
    if (rec->terrainData && rec->terrainListener) rec->terrainData->RemoveHeightsListener(rec->terrainListener);
    if (rec->c) rec->c->backend = nullptr;
    std::erase(addedColliders, rec);
    uint64_t order = rec->order;
    std::erase_if(touching, [order](const auto& p) { return p.first == order || p.second == order; });
    size_t slot = rec->slot;
    std::swap(colliders[slot], colliders.back());
    colliders[slot]->slot = slot;
    colliders.pop_back();
    ++serial;
}

void PhysicsWorld::RebuildCollider(Collider* c) {
    auto* r = static_cast<ColRec*>(c->backend);
    if (!r) return;
    Impl& I = *impl_;
    I.SignatureChanged(r);
    if (I.RefitOwnMesh(r)) return;
    if (r->body && !r->trigger) {
        I.BuildShape(r, !r->body->rb->isKinematic);
        r->body->dirty = true;
        I.RebuildBody(r->body);
    } else {
        // Bodies asleep against the old shape wake to meet the new one (a wall met as its boxes
        // until a dent makes it a triangle mesh has lost part of its top).
        btVector3 mn(0, 0, 0), mx(0, 0, 0);
        bool had = r->obj && r->inWorld && r->shape;
        if (had) r->obj->getCollisionShape()->getAabb(r->obj->getWorldTransform(), mn, mx);
        I.RemoveOwnObject(r);
        I.BuildShape(r, false);
        I.AddOwnObject(r);
        if (had && !r->trigger) I.WakeBodiesOn(mn, mx, r->obj.get());
    }
    ++I.serial;
}

void PhysicsWorld::WakeBodiesIn(Vec3 min, Vec3 max) { impl_->WakeBodiesOn(ToBt(min), ToBt(max), nullptr); }

void PhysicsWorld::Impl::WakeBodiesOn(const btVector3& min, const btVector3& max, btCollisionObject* surface) {
    struct CB : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*> found;
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            if (AsBody(o)) found.push_back(o);
            return true;
        }
    } cb;
    broadphase.aabbTest(min, max, cb);
    btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
    for (btCollisionObject* o : cb.found) {
        // Kinematic bodies do not fall: waking them would only keep their pairs examined, and no
        // contact point holds them up.
        if (o->isKinematicObject()) continue;
        o->activate(true);
        // Contact points are kept while the two objects do not move against each other, so points
        // on a surface that was just rewritten would hold the body up: drop them. Only the pair
        // with that surface, when it is known: finding the others means walking every pair.
        if (!surface) {
            pairs.cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
        } else if (surface->getBroadphaseHandle()) {
            if (btBroadphasePair* pair = pairs.findPair(o->getBroadphaseHandle(), surface->getBroadphaseHandle()))
                pairs.cleanOverlappingPair(*pair, &dispatcher);
        }
    }
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(false, 0); }

}  // namespace ct
