// The physics service on Bullet: bodies and colliders mirrored from their components, one step per
// fixed step, contacts buffered and delivered as entry hooks after the step.
#include <algorithm>
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

namespace {

constexpr float COLLISION_ENTER_DISTANCE = 0.01f;  // a pair touches once a point is this close
constexpr float MIN_EXTENT = 1e-4f;

float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool SameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f && std::fabs(a.getRotation().dot(b.getRotation())) > 1 - 1e-7f;
}

ColRec* AsCollider(const btCollisionObject* o) {
    return o && o->getUserIndex() == TAG_COLLIDER ? static_cast<ColRec*>(o->getUserPointer()) : nullptr;
}
BodyRec* AsBody(const btCollisionObject* o) {
    return o && o->getUserIndex() == TAG_BODY ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr;
}

}  // namespace

uint64_t IgnoreKey(const Collider& a, const Collider& b) {
    uint64_t x = (static_cast<uint64_t>(a.handle().index) << 8) ^ a.handle().generation;
    uint64_t y = (static_cast<uint64_t>(b.handle().index) << 8) ^ b.handle().generation;
    if (x > y) std::swap(x, y);
    return x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6) + (x >> 2));
}

// ---- pair filter --------------------------------------------------------------------------------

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
    // Its colliders stay in the world as static ones (until a body above them takes them again).
    for (auto& c : colliders)
        if (c->body == rec) {
            c->body = nullptr;
            if (!c->trigger) {
                BuildShape(c.get(), false);
                AddOwnObject(c.get());
            }
        }
    if (rec->rb) rec->rb->backend = nullptr;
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
    I.structureDirty = true;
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
    uint64_t order = rec->order;
    std::erase_if(touching, [order](const auto& p) { return p.first == order || p.second == order; });
    size_t slot = rec->slot;
    std::swap(colliders[slot], colliders.back());
    colliders[slot]->slot = slot;
    colliders.pop_back();
    structureDirty = true;
    ++serial;
}

void PhysicsWorld::RebuildCollider(Collider* c) {
    auto* r = static_cast<ColRec*>(c->backend);
    if (!r) return;
    Impl& I = *impl_;
    I.SignatureChanged(r);
    if (r->body && !r->trigger) {
        I.BuildShape(r, !r->body->rb->isKinematic);
        r->body->dirty = true;
        I.RebuildBody(r->body);
    } else {
        I.RemoveOwnObject(r);
        I.BuildShape(r, false);
        I.AddOwnObject(r);
    }
    ++I.serial;
}

void PhysicsWorld::WakeBodiesIn(Vec3 min, Vec3 max) {
    struct CB : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*> found;
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            if (AsBody(o)) found.push_back(o);
            return true;
        }
    } cb;
    impl_->broadphase.aabbTest(ToBt(min), ToBt(max), cb);
    for (btCollisionObject* o : cb.found) {
        o->activate(true);
        // Contact points are kept while the two objects do not move against each other, so points
        // on a surface that was just rewritten would hold the body up: drop them.
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &impl_->dispatcher);
    }
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(false, 0); }

// ---- structure ----------------------------------------------------------------------------------

BodyRec* PhysicsWorld::Impl::FindBody(Collider* c) const {
    for (const Transform* t = &c->transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->backend) return static_cast<BodyRec*>(rb->backend);
    return nullptr;
}

btTransform PhysicsWorld::Impl::ObjectTransform(const Transform& t) const {
    return btTransform(ToBt(t.rotation().Normalized()), ToBt(t.position()));
}

btTransform PhysicsWorld::Impl::ColliderWorld(const ColRec* r) const {
    if (r->body && !r->trigger) return r->body->body->getWorldTransform() * r->childLocal;
    if (r->obj) return r->obj->getWorldTransform();
    return ObjectTransform(r->c->transform()) * r->offset;
}

btTransform PhysicsWorld::Impl::ChildLocal(BodyRec* b, ColRec* r) const {
    btTransform bodyT = ObjectTransform(b->rb->transform());
    btTransform colT = ObjectTransform(r->c->transform());
    return bodyT.inverse() * colT * r->offset;
}

void PhysicsWorld::Impl::Attach(ColRec* r, BodyRec* b) {
    if (r->body == b) return;
    if (r->body && !r->trigger) {
        std::erase(r->body->children, r);
        r->body->dirty = true;
        RebuildBody(r->body);
    } else {
        RemoveOwnObject(r);
    }
    r->body = b;
    BuildShape(r, b && !b->rb->isKinematic);
    if (b && !r->trigger) {
        b->children.push_back(r);
        b->dirty = true;
    } else {
        AddOwnObject(r);
    }
}

// The collider's parameters, to notice edits of its fields between steps.
bool PhysicsWorld::Impl::SignatureChanged(ColRec* r) {
    std::array<float, 9> s{};
    const void* ptr = nullptr;
    uint64_t ver = 0;
    Collider* c = r->c;
    switch (c->kind()) {
        case Collider::Kind::Box: {
            auto* b = static_cast<BoxCollider*>(c);
            s = {b->center.x, b->center.y, b->center.z, b->size.x, b->size.y, b->size.z, 0, 0, 0};
            break;
        }
        case Collider::Kind::Sphere: {
            auto* b = static_cast<SphereCollider*>(c);
            s = {b->center.x, b->center.y, b->center.z, b->radius, 0, 0, 0, 0, 0};
            break;
        }
        case Collider::Kind::Capsule: {
            auto* b = static_cast<CapsuleCollider*>(c);
            s = {b->center.x, b->center.y, b->center.z, b->radius, b->height, static_cast<float>(b->direction), 0, 0, 0};
            break;
        }
        case Collider::Kind::Mesh: {
            auto* m = static_cast<MeshCollider*>(c);
            ptr = m->sharedMesh.get();
            s[0] = m->convex ? 1.0f : 0.0f;
            break;
        }
        case Collider::Kind::Terrain: {
            auto* t = static_cast<TerrainCollider*>(c);
            TerrainData* d = t->data();
            ptr = d;
            ver = d ? d->sizeVersion() : 0;
            break;
        }
    }
    s[8] = c->isTrigger ? 1.0f : 0.0f;
    ver ^= c->shapeVersion() << 20;
    bool changed = s != r->sig || ptr != r->sigPtr || ver != r->sigVersion;
    r->sig = s;
    r->sigPtr = ptr;
    r->sigVersion = ver;
    return changed;
}

// A mesh whose vertices moved but whose triangles stayed (a dent) keeps its tree: the boxes of the
// tree are refitted, which costs far less than building it again.
bool PhysicsWorld::Impl::RefitMesh(ColRec* r, bool forDynamic) {
    auto* mc = static_cast<MeshCollider*>(r->c);
    const Mesh* m = mc->sharedMesh.get();
    auto* bvh = dynamic_cast<btBvhTriangleMeshShape*>(r->shape.get());
    if (!bvh || !m || mc->convex || forDynamic || r->builtForDynamic || mc->builtMesh.get() != m) return false;
    Vec3 S = r->c->transform().lossyScale();
    if ((S - r->scale).SqrMagnitude() > 1e-10f) return false;
    size_t nv = m->vertices.size();
    if (nv * 3 != r->meshVerts.size() || m->triangles.size() != r->meshIdx.size()) return false;
    for (size_t i = 0; i < r->meshIdx.size(); ++i)
        if (static_cast<uint32_t>(r->meshIdx[i]) != m->triangles[i]) return false;
    // The box of what moved (old and new places), and of the whole mesh.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    Vec3 clo = lo, chi = hi;
    bool any = false;
    for (size_t i = 0; i < nv; ++i) {
        Vec3 v = Vec3::Scale(m->vertices[i], S);
        Vec3 old{r->meshVerts[3 * i], r->meshVerts[3 * i + 1], r->meshVerts[3 * i + 2]};
        if (v != old) {
            any = true;
            clo = Vec3::Min(clo, Vec3::Min(v, old));
            chi = Vec3::Max(chi, Vec3::Max(v, old));
            r->meshVerts[3 * i] = v.x;
            r->meshVerts[3 * i + 1] = v.y;
            r->meshVerts[3 * i + 2] = v.z;
        }
        lo = Vec3::Min(lo, v);
        hi = Vec3::Max(hi, v);
    }
    Vec3 pad{0.01f, 0.01f, 0.01f};
    bool inside = lo.x >= r->quantMin.x && lo.y >= r->quantMin.y && lo.z >= r->quantMin.z && hi.x <= r->quantMax.x &&
                  hi.y <= r->quantMax.y && hi.z <= r->quantMax.z;
    if (!any) {
        // Nothing moved: the tree is right as it is.
    } else if (inside) {
        // Only the nodes over the moved part are refitted; the tree's quantisation still covers the mesh.
        bvh->partialRefitTree(ToBt(clo - pad), ToBt(chi + pad));
    } else {
        bvh->refitTree(ToBt(lo - pad), ToBt(hi + pad));
        r->quantMin = lo - pad;
        r->quantMax = hi + pad;
    }
    mc->builtConvex = mc->convex;
    return true;
}

namespace {
// Half the thickness given to a flat hull (a single triangle, a quad): without it a shard of
// glass or a torn sheet would have no volume to rest on and would sink through the ground.
constexpr float FLAT_HULL_HALF_THICKNESS = 0.01f;

void ThickenFlatHull(std::vector<btVector3>& pts) {
    size_t n = pts.size();
    if (n < 3) return;
    btVector3 normal(0, 0, 0);
    for (size_t i = 1; i < n && normal.length2() < 1e-12f; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            btVector3 c = (pts[i] - pts[0]).cross(pts[j] - pts[0]);
            if (c.length2() > 1e-12f) {
                normal = c.normalized();
                break;
            }
        }
    if (normal.length2() < 0.5f) return;  // all on a line: nothing to thicken sensibly
    for (size_t i = 1; i < n; ++i)
        if (std::fabs((pts[i] - pts[0]).dot(normal)) > FLAT_HULL_HALF_THICKNESS * 0.1f) return;
    pts.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        pts.push_back(pts[i] - normal * FLAT_HULL_HALF_THICKNESS);
        pts[i] += normal * FLAT_HULL_HALF_THICKNESS;
    }
}
}  // namespace

void PhysicsWorld::Impl::BuildShape(ColRec* r, bool forDynamic) {
    Collider* c = r->c;
    if (c->kind() == Collider::Kind::Mesh && RefitMesh(r, forDynamic)) return;
    r->shape.reset();
    r->meshArray.reset();
    r->hullPoints.clear();
    r->meshVerts.clear();
    r->meshIdx.clear();
    r->offset = btTransform::getIdentity();
    r->builtForDynamic = forDynamic;
    r->trigger = c->isTrigger;
    Vec3 S = c->transform().lossyScale();
    r->scale = S;
    switch (c->kind()) {
        case Collider::Kind::Box: {
            auto* b = static_cast<BoxCollider*>(c);
            Vec3 h = Abs(Vec3::Scale(b->size, S)) * 0.5f;
            h = Vec3::Max(h, {MIN_EXTENT, MIN_EXTENT, MIN_EXTENT});
            auto* box = new btBoxShape(ToBt(h));
            box->setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
            r->shape.reset(box);
            r->offset.setOrigin(ToBt(Vec3::Scale(b->center, S)));
            break;
        }
        case Collider::Kind::Sphere: {
            auto* s = static_cast<SphereCollider*>(c);
            r->shape.reset(new btSphereShape(std::max(std::fabs(s->radius) * MaxAbs(S), MIN_EXTENT)));
            r->offset.setOrigin(ToBt(Vec3::Scale(s->center, S)));
            break;
        }
        case Collider::Kind::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            int d = Mathf::Clamp(cap->direction, 0, 2);
            Vec3 a = Abs(S);
            float across = d == 0 ? std::max(a.y, a.z) : d == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
            float rad = std::max(std::fabs(cap->radius) * across, MIN_EXTENT);
            float len = std::fabs(cap->height) * a[d];
            float cyl = std::max(len - 2 * rad, 0.0f);
            if (d == 0) r->shape.reset(new btCapsuleShapeX(rad, cyl));
            else if (d == 1) r->shape.reset(new btCapsuleShape(rad, cyl));
            else r->shape.reset(new btCapsuleShapeZ(rad, cyl));
            r->offset.setOrigin(ToBt(Vec3::Scale(cap->center, S)));
            break;
        }
        case Collider::Kind::Mesh: {
            auto* mc = static_cast<MeshCollider*>(c);
            mc->builtMesh = mc->sharedMesh;
            mc->builtConvex = mc->convex;
            const Mesh* m = mc->sharedMesh.get();
            if (!m || m->vertices.empty()) break;
            if (mc->convex || forDynamic) {
                r->hullPoints.reserve(m->vertices.size());
                for (const Vec3& v : m->vertices) r->hullPoints.push_back(ToBt(Vec3::Scale(v, S)));
                ThickenFlatHull(r->hullPoints);
                auto* hull = new btConvexHullShape(&r->hullPoints[0].x(), static_cast<int>(r->hullPoints.size()), sizeof(btVector3));
                if (r->hullPoints.size() > 32) hull->optimizeConvexHull();
                hull->setMargin(0.005f);
                r->shape.reset(hull);
            } else {
                size_t nv = m->vertices.size();
                std::vector<int> idx;
                idx.reserve(m->triangles.size());
                for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
                    uint32_t a = m->triangles[i], b = m->triangles[i + 1], cc = m->triangles[i + 2];
                    if (a >= nv || b >= nv || cc >= nv) continue;
                    idx.insert(idx.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(cc)});
                }
                if (idx.empty()) break;
                r->meshVerts.resize(nv * 3);
                for (size_t i = 0; i < nv; ++i) {
                    Vec3 v = Vec3::Scale(m->vertices[i], S);
                    r->meshVerts[3 * i] = v.x;
                    r->meshVerts[3 * i + 1] = v.y;
                    r->meshVerts[3 * i + 2] = v.z;
                }
                r->meshIdx = std::move(idx);
                r->meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(r->meshIdx.size() / 3), r->meshIdx.data(), 3 * static_cast<int>(sizeof(int)),
                    static_cast<int>(nv), r->meshVerts.data(), 3 * static_cast<int>(sizeof(float)));
                r->shape.reset(new btBvhTriangleMeshShape(r->meshArray.get(), true));
                btVector3 qmn, qmx;
                r->shape->getAabb(btTransform::getIdentity(), qmn, qmx);
                r->quantMin = FromBt(qmn);
                r->quantMax = FromBt(qmx);
            }
            break;
        }
        case Collider::Kind::Terrain: {
            auto* tc = static_cast<TerrainCollider*>(c);
            TerrainData* d = tc->data();
            if (r->terrainData != d) {
                if (r->terrainData && r->terrainListener) r->terrainData->RemoveHeightsListener(r->terrainListener);
                r->terrainData = d;
                // Keep the data alive while the height field reads it, even if the terrain is given
                // other data before the next step.
                r->terrainHold = tc->terrainData;
                if (!r->terrainHold)
                    if (auto* t = tc->GetComponent<Terrain>()) r->terrainHold = t->terrainData;
                r->terrainListener = 0;
                if (d) {
                    Impl* self = this;
                    Ref<Collider> ref(c);
                    r->terrainListener = d->AddHeightsListener([self, ref](const TerrainRect& rect) {
                        if (Collider* cc = ref.get())
                            if (auto* rr = static_cast<ColRec*>(cc->backend)) self->OnTerrainWrite(rr, rect);
                    });
                }
            }
            if (!d) break;
            int R = d->heightmapResolution();
            const auto& h = d->heights();
            auto [lo, hi] = std::minmax_element(h.begin(), h.end());
            r->minH = std::min(0.0f, *lo);
            r->maxH = std::max(1.0f, *hi);
            auto* hf = new btHeightfieldTerrainShape(R, R, h.data(), r->minH, r->maxH, 1, false);
            Vec3 sz = d->size();
            hf->setLocalScaling(btVector3(sz.x / static_cast<float>(R - 1), sz.y, sz.z / static_cast<float>(R - 1)));
            r->shape.reset(hf);
            r->offset.setOrigin(btVector3(sz.x * 0.5f, sz.y * (r->minH + r->maxH) * 0.5f, sz.z * 0.5f));
            break;
        }
    }
}

void PhysicsWorld::Impl::PlaceOwnObject(ColRec* r) {
    if (!r->obj) return;
    btTransform t = r->terrain ? btTransform(btQuaternion::getIdentity(), ToBt(r->c->transform().position())) * r->offset
                               : ObjectTransform(r->c->transform()) * r->offset;
    r->obj->setWorldTransform(t);
    r->obj->setInterpolationWorldTransform(t);
    if (r->inWorld) dyn.updateSingleAabb(r->obj.get());
}

void PhysicsWorld::Impl::AddOwnObject(ColRec* r) {
    if (!r->shape) return;
    if (!r->obj) {
        r->obj = std::make_unique<btCollisionObject>();
        r->obj->setUserIndex(TAG_COLLIDER);
        r->obj->setUserPointer(r);
    }
    r->obj->setCollisionShape(r->shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (r->trigger) flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r->obj->setCollisionFlags(flags);
    // Static colliders never count as active: only pairs with a moving side are looked at.
    if (!r->trigger) r->obj->forceActivationState(ISLAND_SLEEPING);
    if (r->trigger) {
        // Awake for a few steps so that what it overlaps where it appears is found; afterwards it
        // sleeps while it does not move (moving bodies still find it).
        r->obj->forceActivationState(ACTIVE_TAG);
        r->awakeSteps = 2;
    }
    PlaceOwnObject(r);
    dyn.addCollisionObject(r->obj.get(), 1, -1);
    r->inWorld = true;
}

void PhysicsWorld::Impl::RemoveOwnObject(ColRec* r) {
    if (r->obj && r->inWorld) dyn.removeCollisionObject(r->obj.get());
    r->inWorld = false;
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec* b) {
    if (b->inWorld) dyn.removeRigidBody(b->body.get());
    b->inWorld = false;
}

void PhysicsWorld::Impl::RebuildBody(BodyRec* b) {
    RemoveBodyFromWorld(b);
    Rigidbody* rb = b->rb;
    bool kinematic = rb->isKinematic;
    b->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->children.size()));
    b->solid = false;
    for (ColRec* c : b->children) {
        if (c->builtForDynamic != !kinematic && c->c->kind() == Collider::Kind::Mesh) BuildShape(c, !kinematic);
        if (!c->shape) continue;
        c->childLocal = ChildLocal(b, c);
        b->compound->addChildShape(c->childLocal, c->shape.get());
        b->solid = true;
    }
    btRigidBody* body = b->body.get();
    btCollisionShape* shape = b->solid ? static_cast<btCollisionShape*>(b->compound.get()) : b->placeholder.get();
    body->setCollisionShape(shape);
    float mass = std::max(rb->mass, 1e-4f);
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0, btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        // Kinematic bodies sleep until they are moved, so that parts at rest against each other
        // or against static colliders cost nothing; a move wakes them (PushBody).
        body->forceActivationState(ISLAND_SLEEPING);
    } else {
        body->setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
        // Fast small bodies (munitions, fragments) must not pass through thin parts in one step.
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        float ext = std::max(0.01f, (mx - mn).length() * 0.25f);
        body->setCcdMotionThreshold(ext);
        body->setCcdSweptSphereRadius(ext * 0.8f);
    }
    body->updateInertiaTensor();
    b->mass = rb->mass;
    b->kinematic = kinematic;
    b->dirty = false;
    int group = b->solid ? 1 : 0, mask = b->solid ? -1 : 0;
    dyn.addRigidBody(body, group, mask);
    b->inWorld = true;
    // Gravity after adding, since adding gives the body the world's gravity.
    b->gravity = rb->useGravity;
    if (!rb->useGravity || kinematic) {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    } else {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(ToBt(gravity));
    }
    ++serial;
}

void PhysicsWorld::Impl::OnTerrainWrite(ColRec* r, const TerrainRect& rect) {
    TerrainData* d = r->terrainData;
    if (!d || rect.empty()) return;
    int R = d->heightmapResolution();
    // A height outside the range the shape was made for needs a new shape (rare: the range
    // covers 0..1, what the deformation code writes).
    bool outside = false;
    const auto& h = d->heights();
    for (int j = rect.y; j < rect.y + rect.height && !outside; ++j)
        for (int i = rect.x; i < rect.x + rect.width; ++i) {
            float v = h[static_cast<size_t>(j) * R + i];
            if (v < r->minH || v > r->maxH) { outside = true; break; }
        }
    if (outside) service.RebuildCollider(r->c);
    Vec3 p = r->c->transform().position();
    Vec3 s = d->size();
    float cx = s.x / static_cast<float>(R - 1), cz = s.z / static_cast<float>(R - 1);
    Vec3 mn{p.x + (rect.x - 1) * cx, p.y + r->minH * s.y - 1, p.z + (rect.y - 1) * cz};
    Vec3 mx{p.x + (rect.x + rect.width) * cx, p.y + r->maxH * s.y + 1, p.z + (rect.y + rect.height) * cz};
    service.WakeBodiesIn(mn, mx);
}

// ---- sync ---------------------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncForQuery() {
    if (syncedFrame == world.time.frameCount && syncedSerial == serial) return;
    Sync(false, 0);
}

void PhysicsWorld::Impl::Sync(bool forStep, float dt) {
    // Colliders: shape edits, scale changes, moves, re-parenting.
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColRec* r = colliders[i].get();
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
            if (!r->terrain) {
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
                        if (r->body->solid && !r->body->dirty) {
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
        if (b->dirty || b->kinematic != b->rb->isKinematic) RebuildBody(b.get());
        PushBody(b.get(), forStep ? dt : 0);
    }
    syncedFrame = world.time.frameCount;
    syncedSerial = serial;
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
    uint64_t ver = rb->transform().version();
    if (ver != b->transformVersion) {
        b->transformVersion = ver;
        btTransform t = ObjectTransform(rb->transform());
        body->setWorldTransform(t);
        if (!b->kinematic) body->setInterpolationWorldTransform(t);
        body->activate(true);
        if (b->inWorld) dyn.updateSingleAabb(body);
    }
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
        p = Rigidbody::Pending{};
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

PhysicsWorld::Counts PhysicsWorld::counts() const {
    Counts c;
    for (const auto& b : impl_->bodies) {
        if (!b->inWorld) continue;
        ++c.bodies;
        if (!b->kinematic) {
            ++c.dynamicBodies;
            if (b->body->isActive()) ++c.awakeBodies;
        }
    }
    for (const auto& r : impl_->colliders)
        if (r->shape) ++c.colliders;
    return c;
}

// ---- the step -----------------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float dt) {
    Impl& I = *impl_;
    if (dt <= 0) return;
    I.Sync(true, dt);
    for (auto& b : I.bodies) b->preStepVelocity = FromBt(b->body->getLinearVelocity());
    I.dyn.stepSimulation(dt, 0);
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
        rb->transform().SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        b->transformVersion = rb->transform().version();
    }
    I.CollectAndDeliver();
}

// ---- contacts -----------------------------------------------------------------------------------

ColRec* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* o, const btVector3& point) const {
    if (ColRec* c = AsCollider(o)) return c;
    BodyRec* b = AsBody(o);
    if (!b || b->children.empty()) return nullptr;
    if (b->children.size() == 1) return b->children[0];
    ColRec* best = nullptr;
    float bestD = 1e30f;
    for (ColRec* c : b->children) {
        if (!c->shape) continue;
        btVector3 mn, mx;
        c->shape->getAabb(o->getWorldTransform() * c->childLocal, mn, mx);
        btVector3 q = point;
        q.setMax(mn);
        q.setMin(mx);
        float d = (q - point).length2();
        if (d < bestD) { bestD = d; best = c; }
    }
    return best;
}

namespace {

struct Receivers {
    std::vector<Ref<Component>> list;
    void From(GameObject* go) {
        for (const auto& c : go->components()) list.emplace_back(c.get());
    }
};

Receivers ReceiversOf(Collider* c) {
    Receivers r;
    r.From(c->gameObject());
    if (Rigidbody* rb = c->attachedRigidbody())
        if (rb->gameObject() != c->gameObject()) r.From(rb->gameObject());
    return r;
}

}  // namespace

void PhysicsWorld::Impl::CollectAndDeliver() {
    std::map<std::pair<uint64_t, uint64_t>, PairData> current;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColRec* ca = ColliderAt(oa, pt.getPositionWorldOnA());
            ColRec* cb = ColliderAt(ob, pt.getPositionWorldOnB());
            if (!ca || !cb || ca == cb) continue;
            Vec3 normalTowardsA = FromBt(pt.m_normalWorldOnB);
            Vec3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            if (ca->order > cb->order) {
                std::swap(ca, cb);
                normalTowardsA = -normalTowardsA;
            }
            PairData& d = current[{ca->order, cb->order}];
            d.a = ca;
            d.b = cb;
            d.minDist = std::min(d.minDist, pt.getDistance());
            d.points.push_back({point, normalTowardsA, pt.getDistance()});
        }
    }

    struct Event {
        bool trigger;
        Ref<Collider> a, b;
        std::vector<PairData::Pt> points;
        Vec3 velA, velB;
    };
    std::vector<Event> events;
    std::set<std::pair<uint64_t, uint64_t>> now;
    for (auto& [key, d] : current) {
        bool trig = d.a->trigger || d.b->trigger;
        if (touching.count(key)) {
            now.insert(key);
            continue;
        }
        if (d.minDist >= (trig ? 0.0f : COLLISION_ENTER_DISTANCE)) continue;
        now.insert(key);
        Event e{trig, d.a->ref, d.b->ref, d.points, {}, {}};
        if (!trig) {
            if (d.a->body) e.velA = d.a->body->preStepVelocity;
            if (d.b->body) e.velB = d.b->body->preStepVelocity;
        }
        events.push_back(std::move(e));
    }
    touching = std::move(now);

    for (const Event& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? e.a : e.b).get();
            Collider* other = (side == 0 ? e.b : e.a).get();
            if (!self || !other) break;
            if (!self->gameObject()->activeInHierarchy()) continue;
            Receivers rs = ReceiversOf(self);
            if (e.trigger) {
                for (const auto& rc : rs.list) {
                    Component* comp = rc.get();
                    Collider* o = (side == 0 ? e.b : e.a).get();
                    if (!comp || !o || !comp->gameObject()->activeInHierarchy()) continue;
                    world.RunHook(comp, "OnTriggerEnter", [comp, o] { comp->OnTriggerEnter(*o); });
                }
            } else {
                for (const auto& rc : rs.list) {
                    Component* comp = rc.get();
                    Collider* o = (side == 0 ? e.b : e.a).get();
                    Collider* me = (side == 0 ? e.a : e.b).get();
                    if (!comp || !o || !me || !comp->gameObject()->activeInHierarchy()) continue;
                    Collision col;
                    col.collider = o;
                    col.rigidbody = o->attachedRigidbody();
                    col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : o->gameObject();
                    col.transform = &col.gameObject->transform;
                    for (const auto& p : e.points)
                        col.contacts.push_back({p.point, side == 0 ? p.normalTowardsA : -p.normalTowardsA, p.dist, me, o});
                    col.relativeVelocity = side == 0 ? e.velB - e.velA : e.velA - e.velB;
                    world.RunHook(comp, "OnCollisionEnter", [comp, &col] { comp->OnCollisionEnter(col); });
                }
            }
        }
    }
}

}  // namespace ct
