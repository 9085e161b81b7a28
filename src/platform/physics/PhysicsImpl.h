// Bullet-side records of the physics service. Only the files of this folder include it.
#pragma once

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/physics.h"
#include "platform/terrain.h"

namespace ct {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct BodyRec;

// What a Bullet collision object stands for: userIndex 1 = a body, 2 = one collider.
enum : int { TAG_BODY = 1, TAG_COLLIDER = 2 };

struct ColRec {
    Collider* c = nullptr;
    Ref<Collider> ref;
    uint64_t order = 0;
    size_t slot = 0;               // index in Impl::colliders
    BodyRec* body = nullptr;       // attached body (solid colliders are children of its compound)
    bool trigger = false;
    bool terrain = false;
    std::unique_ptr<btCollisionObject> obj;  // own object: static solids, triggers, terrains
    // The boxes of a mesh met as the solid of boxes it bounds; `shape` is their compound. Held
    // before it, so that the compound goes first.
    std::vector<std::unique_ptr<btBoxShape>> cellBoxes;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<btVector3> hullPoints;
    bool flatHull = false;         // a flat mesh given a little thickness
    std::vector<float> meshVerts;
    std::vector<int> meshIdx;
    uint64_t meshTopology = 0, meshVersion = 0;  // of the mesh the tree was built or refitted from
    Vec3 refitMin{}, refitMax{};  // the box (scaled mesh space) the last refit moved vertices in
    bool refitMoved = false;      // whether that refit moved any
    btTransform offset = btTransform::getIdentity();  // centre offset in the object's frame
    btTransform childLocal = btTransform::getIdentity();
    uint64_t transformVersion = 0;
    Vec3 scale{1, 1, 1};
    std::array<float, 9> sig{};
    const void* sigPtr = nullptr;
    uint64_t sigVersion = 0;
    bool builtForDynamic = false;
    bool inWorld = false;
    int awakeSteps = 0;  // triggers: steps left before a still trigger sleeps
    // Height fields.
    TerrainData* terrainData = nullptr;
    std::shared_ptr<TerrainData> terrainHold;
    int terrainListener = 0;
    float minH = 0, maxH = 1;
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    const GameObject* owner = nullptr;  // the object the body sits on, its key in Impl::bodyOwners
    Ref<Rigidbody> ref;
    uint64_t order = 0;
    size_t slot = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::vector<ColRec*> children;   // solid colliders
    bool dirty = true;
    bool inWorld = false;
    bool solid = false;
    bool plain = false;              // the one child's shape is the body's shape, without the compound
    // Values last given to Bullet.
    float mass = -1, drag = -1, angularDrag = -1, dt = 0;
    bool kinematic = false, gravity = true, freezeRotation = false;
    Vec3 lastVel{}, lastAngVel{};
    uint64_t transformVersion = 0;
    Vec3 preStepVelocity{};
};

// A contact point as the step left it, its normal turned towards the lower-ordered collider.
struct StepPoint {
    Vec3 point, normalTowardsA;
    float dist;
};

// One contact point after a step, under its pair's key (the two colliders' orders, lower first).
struct ContactRec {
    std::pair<uint64_t, uint64_t> key;
    ColRec* a;  // lower order
    ColRec* b;
    StepPoint pt;
};

class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(PhysicsWorld::Impl& i) : impl(i) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    PhysicsWorld::Impl& impl;
};

// Bullet's dispatcher with a way back to the service, for the service's own near callback.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl& i) : btCollisionDispatcher(config), impl(i) {}
    PhysicsWorld::Impl& impl;
};

// Where a ray met a collider: the fraction of its length and the surface normal there.
struct RayHitRec {
    ColRec* col = nullptr;
    float fraction = 0;
    Vec3 normal{};
};

// A closest-hit ray and what it met, remembered until the world changes in a way a ray could see.
struct RayMemo {
    btVector3 from, to;
    uint32_t mask;
    QueryTriggerInteraction q;
    bool hitTriggers;
    bool hit;
    RayHitRec first;  // when `hit`
};

struct PhysicsWorld::Impl {
    explicit Impl(World& w, PhysicsWorld& s);
    ~Impl();
    World& world;
    PhysicsWorld& service;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config, *this};
    std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>> groundContacts;  // outlives the world's pairs
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter{*this};

    std::vector<std::unique_ptr<ColRec>> colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    // How many bodies sit on each object: finding a collider's body looks at the components only of
    // the ancestors that carry one, most colliders in a town having none.
    std::unordered_map<const GameObject*, int> bodyOwners;
    std::unordered_set<uint64_t> ignored;  // keys of pairs of collider handles
    Vec3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
    bool structureDirty = true;
    uint64_t nextOrder = 1;
    uint64_t serial = 1, syncedSerial = 0;
    std::vector<ColRec*> addedColliders;  // since the last sync
    int64_t syncedFrame = -1;
    // Rays cast since the last sync, step or rewrite of a surface, under the serial and layer
    // count they were cast at: several beams of a rig and the components that follow a beam cast
    // the same line in a frame.
    std::vector<RayMemo> rays;
    uint64_t raysSerial = 0, raysLayers = 0;
    void ForgetRays() { rays.clear(); }
    std::vector<std::pair<uint64_t, uint64_t>> touching;  // sorted
    std::vector<ContactRec> contactScratch;

    // Structure and sync.
    BodyRec* FindBody(Collider* c) const;
    void Attach(ColRec* r, BodyRec* b);
    void BuildShape(ColRec* r, bool forDynamic);
    bool RefitMesh(ColRec* r, bool forDynamic);
    bool RefitOwnMesh(ColRec* r);
    void PlaceOwnObject(ColRec* r);
    void AddOwnObject(ColRec* r);
    void RemoveOwnObject(ColRec* r);
    void RebuildBody(BodyRec* b);
    void RemoveBodyFromWorld(BodyRec* b);
    btTransform ObjectTransform(const Transform& t) const;
    btTransform ChildLocal(BodyRec* b, ColRec* r) const;
    bool SignatureChanged(ColRec* r);
    void Sync(bool forStep, float dt);
    void SyncForQuery();
    void SyncAdded();
    void SyncPlacements();
    void PlaceBody(BodyRec* b);
    void SyncCollider(ColRec* r, bool forStep);
    void SyncStructureAndBodies(float dt, bool everyBody);
    void PushBody(BodyRec* b, float dt);
    void DestroyCollider(ColRec* r);
    void DestroyBody(BodyRec* b);
    void OnTerrainWrite(ColRec* r, const TerrainRect& rect);

    // Contacts.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    // Wakes the dynamic bodies whose boxes meet the world box and drops their contact points with
    // `surface` (a collision object whose shape was rewritten there), or all their points when it
    // is null.
    void WakeBodiesOn(const btVector3& min, const btVector3& max, btCollisionObject* surface);
    bool SphereCrossesTerrain(const ColRec* sphere, const ColRec* terrain, btVector3& surfacePoint, float& depth) const;
    // Whether the ground's surface right under or over `centre` lies within `radius` of it.
    bool SphereHoldsTerrain(const ColRec* terrain, const btVector3& centre, float radius) const;
    ColRec* ColliderAt(const btCollisionObject* o, const btVector3& point) const;
    void CollectAndDeliver();

    // Queries.
    bool PassesQuery(const ColRec* r, uint32_t mask, QueryTriggerInteraction q) const;
    btTransform ColliderWorld(const ColRec* r) const;
    bool IsIgnored(const ColRec* a, const ColRec* b) const;
};

uint64_t IgnoreKey(const Collider& a, const Collider& b);

// Small helpers shared by the files of the service.
constexpr float COLLISION_ENTER_DISTANCE = 0.01f;  // a pair touches once a point is this close
constexpr float MIN_EXTENT = 1e-4f;

// Broadphase groups. Which pairs meet is the pair filter's decision alone; the groups only steer
// Bullet's continuous sweeps, which test a body's group and mask: a swept body skips the ground,
// whose contacts push anything that went under its surface back out (GroundContact), so sweeping
// a fast body across hundreds of height-field triangles buys nothing.
//
// Loose pieces (moving boxes and hulls: debris, fragments) also skip one another. After a big
// blast a few hundred of them fly as a cloud, and each one's sweep would otherwise test the
// neighbours it flies with, twice a step. A piece that passes into another for a step is pushed
// out by their contact; what must stop a piece is the ground, the standing parts and walls, and
// what must stop a munition is anything, pieces included: other bodies still sweep against them.
constexpr int GROUP_SOLID = 1, GROUP_GROUND = 2, GROUP_LOOSE = 4;
constexpr int MASK_SWEPT_BODY = ~GROUP_GROUND;
constexpr int MASK_LOOSE_BODY = ~(GROUP_GROUND | GROUP_LOOSE);

inline float MaxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline bool SameTransform(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f && std::fabs(a.getRotation().dot(b.getRotation())) > 1 - 1e-7f;
}

inline ColRec* AsCollider(const btCollisionObject* o) {
    return o && o->getUserIndex() == TAG_COLLIDER ? static_cast<ColRec*>(o->getUserPointer()) : nullptr;
}
inline BodyRec* AsBody(const btCollisionObject* o) {
    return o && o->getUserIndex() == TAG_BODY ? static_cast<BodyRec*>(o->getUserPointer()) : nullptr;
}


// The terrain's height field as the physics reads it: world heights of the grid, x along a row and
// z from row to row, each cell split by the diagonal from (i + 1, j) to (i, j + 1), as Bullet splits
// it.
struct GroundGrid {
    const float* h = nullptr;
    int R = 0;
    float cellX = 1, cellZ = 1, sy = 1;
    btVector3 corner{0, 0, 0};

    bool Init(const btCollisionObject* o) {
        const ColRec* r = AsCollider(o);
        if (!r || !r->terrain || !r->terrainData) return false;
        const TerrainData* d = r->terrainData;
        R = d->heightmapResolution();
        if (R < 2 || d->heights().size() != static_cast<size_t>(R) * static_cast<size_t>(R)) return false;
        h = d->heights().data();
        Vec3 size = d->size();
        cellX = size.x / static_cast<float>(R - 1);
        cellZ = size.z / static_cast<float>(R - 1);
        sy = size.y;
        if (!(cellX > 0) || !(cellZ > 0)) return false;
        corner = o->getWorldTransform().getOrigin() - r->offset.getOrigin();
        return true;
    }
    float At(int i, int j) const { return corner.y() + h[static_cast<size_t>(j) * static_cast<size_t>(R) + static_cast<size_t>(i)] * sy; }

    // The cell under (x, z), (i, j) its first corner, and where in it (fu, fv from 0 to 1); false off
    // the grid.
    bool Cell(float x, float z, int& i, int& j, float& fu, float& fv) const {
        float u = (x - corner.x()) / cellX, v = (z - corner.z()) / cellZ;
        float last = static_cast<float>(R - 1);
        if (!(u >= 0 && v >= 0 && u <= last && v <= last)) return false;
        i = std::min(static_cast<int>(u), R - 2);
        j = std::min(static_cast<int>(v), R - 2);
        fu = u - static_cast<float>(i);
        fv = v - static_cast<float>(j);
        return true;
    }
    // The surface over (x, z): its height and the normal of the triangle there; false off the grid.
    bool Surface(float x, float z, float& y, btVector3& n) const {
        int i, j;
        float fu, fv;
        if (!Cell(x, z, i, j, fu, fv)) return false;
        float h00 = At(i, j), h10 = At(i + 1, j), h01 = At(i, j + 1), h11 = At(i + 1, j + 1);
        float dx, dz;
        if (fu + fv <= 1) {
            dx = h10 - h00;
            dz = h01 - h00;
            y = h00 + fu * dx + fv * dz;
        } else {
            dx = h11 - h01;
            dz = h11 - h10;
            y = h11 - (1 - fu) * dx - (1 - fv) * dz;
        }
        n = btVector3(-dx / cellX, 1, -dz / cellZ).normalized();
        return true;
    }
    // The normal at a grid point: the slope across its neighbours.
    btVector3 GridNormal(int i, int j) const {
        int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, R - 1), j0 = std::max(j - 1, 0), j1 = std::min(j + 1, R - 1);
        float dx = (At(i1, j) - At(i0, j)) / (static_cast<float>(i1 - i0) * cellX);
        float dz = (At(i, j1) - At(i, j0)) / (static_cast<float>(j1 - j0) * cellZ);
        return btVector3(-dx, 1, -dz).normalized();
    }
};


}  // namespace ct
