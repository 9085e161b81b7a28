// Bullet shapes and collision objects built from collider components, and the bodies that hold them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BoxCells.h"
#include "DentableMeshShape.h"
#include "GroundContact.h"
#include "PhysicsImpl.h"
#include "platform/core/Lanes.h"

namespace ct {

BodyRec* PhysicsWorld::Impl::FindBody(Collider* c) const {
    for (const Transform* t = &c->transform(); t; t = t->parent()) {
        if (!bodyOwners.contains(t->gameObject())) continue;
        for (const auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->backend) return static_cast<BodyRec*>(rb->backend);
    }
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
    // Bitwise: an unchanged field must read as unchanged even when it holds a NaN.
    bool changed = std::memcmp(s.data(), r->sig.data(), sizeof(s)) != 0 || ptr != r->sigPtr || ver != r->sigVersion;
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
    auto* tree = dynamic_cast<DentableMeshShape*>(r->shape.get());
    if (!tree || !m || mc->convex || forDynamic || r->builtForDynamic || mc->builtMesh.get() != m) return false;
    Vec3 S = r->c->transform().lossyScale();
    if ((S - r->scale).SqrMagnitude() > 1e-10f) return false;
    size_t nv = m->vertices.size();
    if (nv * 3 != r->meshVerts.size() || m->topologyVersion() != r->meshTopology) return false;
    // Only the vertices changed since the tree last saw the mesh, when the mesh can tell them:
    // listed when they were moved by a dent, else as a range.
    const std::vector<uint32_t>* moved = m->MovedSince(r->meshVersion);
    uint32_t first = 0, count = static_cast<uint32_t>(nv);
    if (!moved) m->ChangedSince(r->meshVersion, first, count);
    r->meshVersion = m->version();
    // The box of what moved, old and new places.
    using namespace lanes;
    F4 clo = {1e30f, 1e30f, 1e30f, 0}, chi = {-1e30f, -1e30f, -1e30f, 0};
    bool any = false;
    int axes = 0;  // the coordinates that changed
    const float* src = &m->vertices.data()->x;
    float* dst = r->meshVerts.data();
    const F4 scale = {S.x, S.y, S.z, 0};
    const bool unscaled = S == Vec3{1, 1, 1};
    auto visit = [&](size_t i) {
        F4 v = Load3(src + 3 * i);
        if (!unscaled) v *= scale;
        float* o = dst + 3 * i;
        F4 old = Load3(o);
        if (Same3(v, old)) return;
        any = true;
        axes |= 7 ^ SameMask(v, old);
        clo = Min4(Min4(v, old), clo);
        chi = Max4(Max4(v, old), chi);
        Store3(o, v);
    };
    if (moved) {
        // A dent lists the vertices it moved: copied without a test (one that moved by nothing
        // only widens the box a little).
        int same = 7;
        for (uint32_t i : *moved) {
            if (i >= nv) continue;
            F4 v = Load3(src + 3 * static_cast<size_t>(i));
            if (!unscaled) v *= scale;
            float* o = dst + 3 * static_cast<size_t>(i);
            F4 old = Load3(o);
            clo = Min4(Min4(v, old), clo);
            chi = Max4(Max4(v, old), chi);
            same &= SameMask(v, old);
            Store3(o, v);
            any = true;
        }
        axes = 7 ^ same;
    } else {
        size_t end = std::min(nv, static_cast<size_t>(first) + count);
        for (size_t i = first; i < end; ++i) visit(i);
    }
    r->refitMin = {clo[0], clo[1], clo[2]};
    r->refitMax = {chi[0], chi[1], chi[2]};
    r->refitMoved = any;
    // Only the boxes over the moved part are refitted.
    Vec3 pad{0.01f, 0.01f, 0.01f};
    if (any) tree->Refit(ToBt(r->refitMin - pad), ToBt(r->refitMax + pad), axes);
    mc->builtConvex = mc->convex;
    return true;
}

// A static mesh refitted in place keeps its collision object, its pairs and its place in the
// broadphase; bodies over the region that moved are woken and lose their contact points there,
// so that they settle onto the new surface instead of resting on the old one.
bool PhysicsWorld::Impl::RefitOwnMesh(ColRec* r) {
    ForgetRays();
    if (r->body || r->trigger || r->c->isTrigger || !r->obj || !r->inWorld || r->c->kind() != Collider::Kind::Mesh) return false;
    if (!RefitMesh(r, false)) return false;
    dyn.updateSingleAabb(r->obj.get());
    if (r->refitMoved) {
        btVector3 mn, mx;
        btTransformAabb(ToBt(r->refitMin), ToBt(r->refitMax), 0.05f, r->obj->getWorldTransform(), mn, mx);
        WakeBodiesOn(mn, mx, r->obj.get());
    }
    return true;
}

namespace {
// Half the thickness given to a flat hull (a single triangle, a quad): without it a shard of
// glass or a torn sheet would have no volume to rest on and would sink through the ground.
constexpr float FLAT_HULL_HALF_THICKNESS = 0.04f;

// True when the points were flat and have been thickened.
bool ThickenFlatHull(std::vector<btVector3>& pts) {
    size_t n = pts.size();
    if (n < 3) return false;
    btVector3 normal(0, 0, 0);
    for (size_t i = 1; i < n && normal.length2() < 1e-12f; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            btVector3 c = (pts[i] - pts[0]).cross(pts[j] - pts[0]);
            if (c.length2() > 1e-12f) {
                normal = c.normalized();
                break;
            }
        }
    if (normal.length2() < 0.5f) return false;  // all on a line: nothing to thicken sensibly
    for (size_t i = 1; i < n; ++i)
        if (std::fabs((pts[i] - pts[0]).dot(normal)) > FLAT_HULL_HALF_THICKNESS * 0.1f) return false;
    pts.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        pts.push_back(pts[i] - normal * FLAT_HULL_HALF_THICKNESS);
        pts[i] += normal * FLAT_HULL_HALF_THICKNESS;
    }
    return true;
}
}  // namespace

namespace {
// Whether the mesh's triangles enclose a convex solid: some of its vertices lie off the plane of
// the others, and every triangle has all vertices on one side of its plane. Only small meshes are
// looked at; large ones stay triangle meshes.
bool BoundsConvexSolid(const Mesh& m, Vec3 scale) {
    constexpr size_t MAX_VERTICES = 256;
    size_t nv = m.vertices.size();
    if (nv < 4 || nv > MAX_VERTICES || m.triangles.size() < 12) return false;
    // Few distinct corners (slabs, boxes, prisms): a rounder solid is left to its triangles, whose
    // ray casts from afar are exact where a hull's are not.
    constexpr size_t MAX_CORNERS = 16;
    std::vector<Vec3> v;
    float size = 0;
    for (size_t i = 0; i < nv; ++i) {
        Vec3 p = Vec3::Scale(m.vertices[i], scale);
        bool seen = false;
        for (const Vec3& q : v) seen = seen || (p - q).SqrMagnitude() < 1e-12f;
        if (seen) continue;
        if (v.size() == MAX_CORNERS) return false;
        v.push_back(p);
        size = std::max(size, MaxAbs(p));
    }
    const float tol = std::max(1e-5f, size * 1e-4f);
    bool solid = false;
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
        if (a >= nv || b >= nv || c >= nv) return false;
        Vec3 pa = Vec3::Scale(m.vertices[a], scale), pb = Vec3::Scale(m.vertices[b], scale), pc = Vec3::Scale(m.vertices[c], scale);
        Vec3 n = Vec3::Cross(pb - pa, pc - pa);
        float len = n.Magnitude();
        if (len < 1e-9f) continue;
        n = n / len;
        bool front = false, back = false;
        for (const Vec3& p : v) {
            float d = Vec3::Dot(n, p - pa);
            front = front || d > tol;
            back = back || d < -tol;
        }
        if (front && back) return false;
        solid = solid || front || back;
    }
    return solid;
}

}  // namespace

void PhysicsWorld::Impl::BuildShape(ColRec* r, bool forDynamic) {
    Collider* c = r->c;
    if (c->kind() == Collider::Kind::Mesh && RefitMesh(r, forDynamic)) return;
    r->shape.reset();
    r->cellBoxes.clear();
    r->flatHull = false;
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
            // A still mesh that bounds a convex solid (a wall or floor slab as built, before any dent)
            // is met as that solid: one convex test per pair instead of one per triangle near the
            // other body. A dent that breaks the convexity rebuilds it as a triangle mesh.
            if (mc->convex || forDynamic || BoundsConvexSolid(*m, S)) {
                r->hullPoints.reserve(m->vertices.size());
                for (const Vec3& v : m->vertices) r->hullPoints.push_back(ToBt(Vec3::Scale(v, S)));
                r->flatHull = ThickenFlatHull(r->hullPoints);
                // A mesh repeats each corner once per face that meets there (its own normal and
                // texture place); the hull needs it once, and every support query walks the list.
                if (r->hullPoints.size() <= 256) DropRepeatedPoints(r->hullPoints);
                auto* hull = new FacetedHullShape(&r->hullPoints[0].x(), static_cast<int>(r->hullPoints.size()), sizeof(btVector3));
                if (r->hullPoints.size() > 32) hull->optimizeConvexHull();
                // A still solid keeps its surface where the mesh has it (rays stop on it); bodies
                // that meet it bring margin enough of their own.
                hull->setMargin(mc->convex || forDynamic ? 0.005f : 0.0005f);
                hull->FindFacets();
                r->shape.reset(hull);
            } else if (std::vector<CellBox> cells; SolidOfBoxes(*m, S, cells)) {
                // A still wall with openings (or a slab with a parapet) is met as the boxes it is
                // made of: a body near it is tested against the two or three boxes it comes near,
                // each a solid that keeps its contacts from step to step, instead of against a
                // dozen triangles found afresh each step, and a body pushed into it is pushed out
                // of a solid rather than a sheet. A dent rebuilds it as a triangle mesh.
                auto* compound = new btCompoundShape(true, static_cast<int>(cells.size()));
                for (const CellBox& cell : cells) {
                    auto box = std::make_unique<btBoxShape>(ToBt(cell.half));
                    // Corners as sharp as the mesh's: rays stop on its faces.
                    box->setMargin(std::min(0.002f, std::min({cell.half.x, cell.half.y, cell.half.z}) * 0.5f));
                    compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(cell.centre)), box.get());
                    r->cellBoxes.push_back(std::move(box));
                }
                r->shape.reset(compound);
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
                r->shape.reset(new DentableMeshShape(r->meshIdx.data(), static_cast<int>(r->meshIdx.size() / 3), r->meshVerts.data(),
                                                     static_cast<int>(nv)));
                r->meshTopology = m->topologyVersion();
                r->meshVersion = m->version();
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
    // The ground is solid under its surface: its contacts are checked as they are made (PhysicsNear).
    if (r->terrain) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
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
    dyn.addCollisionObject(r->obj.get(), r->terrain ? GROUP_GROUND : GROUP_SOLID, -1);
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
    // A body of one convex collider at its own origin takes that shape itself: the compound
    // wrapper costs a tenth of the narrowphase, and Bullet sweeps only convex shapes, so a
    // compound body could never use continuous collision detection.
    b->plain = b->children.size() == 1 && b->children[0]->shape && b->children[0]->shape->isConvex() &&
               SameTransform(b->children[0]->childLocal, btTransform::getIdentity());
    btCollisionShape* shape = b->plain    ? b->children[0]->shape.get()
                              : b->solid ? static_cast<btCollisionShape*>(b->compound.get())
                                         : b->placeholder.get();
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
        // Fast bodies (munitions, thrown parts, fragments) must not pass through the ground or a
        // thin part in one step. A body moving less than half its thinnest side in a step cannot
        // tunnel; beyond that its motion is swept with a sphere as wide as its middle side, so a
        // panel falling flat or edge on stops with its face or its edge at the surface (a sphere
        // that fits inside the panel would stop only its centre there, half the panel below).
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        float e[3] = {mx.x() - mn.x(), mx.y() - mn.y(), mx.z() - mn.z()};
        std::sort(e, e + 3);
        body->setCcdMotionThreshold(std::max(0.005f, e[0] * 0.5f));
        body->setCcdSweptSphereRadius(std::max(0.005f, e[1] * 0.5f));
    }
    body->updateInertiaTensor();
    b->mass = rb->mass;
    b->kinematic = kinematic;
    b->dirty = false;
    // Only shapes the ground meets by their corners may skip it in sweeps: a fast capsule (a
    // missile) still needs its sweep to hit the ground rather than pass through it.
    int group = b->solid ? GROUP_SOLID : 0, mask = !b->solid ? 0 : MeetsGroundByCorners(shape) ? MASK_SWEPT_BODY : -1;
    if (b->solid && !kinematic && mask == MASK_SWEPT_BODY) {
        group = GROUP_LOOSE;
        mask = MASK_LOOSE_BODY;
    }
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
    ForgetRays();  // the height field reads the rewritten heights in place
    TerrainData* d = r->terrainData;
    if (!d || rect.empty()) return;
    int R = d->heightmapResolution();
    // A height outside the range the shape was made for needs a new shape (rare: the range
    // covers 0..1, what the deformation code writes).
    bool outside = d->lastWriteMin() < r->minH || d->lastWriteMax() > r->maxH;
    if (outside) service.RebuildCollider(r->c);
    Vec3 p = r->c->transform().position();
    Vec3 s = d->size();
    float cx = s.x / static_cast<float>(R - 1), cz = s.z / static_cast<float>(R - 1);
    Vec3 mn{p.x + (rect.x - 1) * cx, p.y + r->minH * s.y - 1, p.z + (rect.y - 1) * cz};
    Vec3 mx{p.x + (rect.x + rect.width) * cx, p.y + r->maxH * s.y + 1, p.z + (rect.y + rect.height) * cz};
    WakeBodiesOn(ToBt(mn), ToBt(mx), r->obj.get());
}

}  // namespace ct
