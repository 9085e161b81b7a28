// Physics: rigid bodies, colliders, queries and contact hooks (Bullet behind PhysicsWorld).
//
// Bodies and colliders are components. They exist in the simulation while they are active and
// enabled (created in OnEnable, removed in OnDisable and on destruction), and follow their objects:
//  - a collider belongs to the nearest Rigidbody on its own object or an ancestor
//    (attachedRigidbody); colliders of one body move with it as one compound shape;
//  - static colliders (no body) and kinematic bodies are placed from their transforms before each
//    step; dynamic bodies write their transforms after each step. Moving the transform of a dynamic
//    body teleports it (its velocity is kept);
//  - an object's scale is baked into its collider shapes (boxes and meshes per axis, spheres by the
//    largest axis, capsules by the largest axis across them); a scale change rebuilds the shape.
//
// Public fields of Rigidbody (mass, drag, velocity…) may be read and written at any time on the
// frame thread; the engine picks the changes up before the next step and writes velocities back
// after it. Forces and impulses are queued on the component and applied at the next step.
//
// Rules chosen where engines differ:
//  - Collision entries (OnCollisionEnter) are reported when two non-trigger colliders start touching
//    and at least one of them belongs to a Rigidbody (kinematic ones included, so a kinematic camera
//    reports touching a static wall). Two static colliders never report.
//  - Overlap entries (OnTriggerEnter) are reported for every pair in which at least one collider is a
//    trigger, whatever bodies they have. A pair reports again only after it has stopped touching.
//  - Both hooks go to every component of the collider's object and, when the collider belongs to a
//    body on another object, to every component of the body's object too. They run after the step,
//    from contacts buffered during it; each side is checked again before each hook, because a hook
//    may destroy either side. Components of inactive objects get no hooks; disabled components do
//    (as scripts expect of a physics message).
//  - ContactPoint.normal points from the other collider towards the receiver; Collision's
//    relativeVelocity is the other side's velocity minus the receiver's, taken before the step.
//  - Explosion force: for a body whose nearest collider point lies at distance d from the centre
//    (the body's position when it has no collider), the magnitude is strength × (1 − d ÷ radius)
//    for d < radius and nothing beyond; radius 0 means full strength at any distance. The direction
//    runs from the centre lowered by upwardsModifier along world Y to the body's centre of mass (up
//    when they coincide). It acts at the nearest point, so off-centre hits also spin the body. In
//    ForceMode::Force and Acceleration it acts for one physics step.
//  - A MeshCollider is convex when its flag says so or when it belongs to a dynamic body. Its shape
//    is rebuilt when a mesh is assigned (SetSharedMesh, even the same mesh again), not when the
//    mesh's vertices change without an assignment. Assigning the field directly to another mesh is
//    noticed at the next step.
//  - IgnoreCollision works per pair of simulation objects: ignoring two colliders that share their
//    bodies with other colliders ignores the whole bodies. Colliders of one body never collide.
//  - Queries (ray casts, overlap spheres) first bring static colliders and kinematic bodies to their
//    transforms at the first query of a frame. Colliders and bodies added, removed or rebuilt later
//    in the frame are seen by the next query, where they are; other moves made later in the frame
//    are seen from the next frame (or step) on. Dynamic bodies are where the last step left them.
//    Edits of a collider's fields (size, centre, radius, trigger flag) and of a body's settings
//    are taken at the next step or SyncTransforms; a move asked for (MovePosition) is made at the
//    next step.
//  - Only pairs with a moving side are examined: static colliders never move in the simulation's
//    eyes, kinematic bodies sleep until they are moved (MovePosition or their transform) and fall
//    asleep again two seconds after they stop, still triggers sleep after two steps. So a kinematic
//    body or a trigger that is never moved reports no entry with static colliders it was placed in.
//  - Pairs in which no side is a dynamic body exist only for their entry hooks, so they are left
//    out when no component of either side defines the hook (OnCollisionEnter for solid pairs,
//    OnTriggerEnter for trigger pairs), judged when the two first come near each other.
//  - Dynamic bodies use continuous collision detection: a body that moves more than half its
//    thinnest side in one step is swept, so thrown parts and fragments do not pass the ground.
//  - A height write on a terrain wakes the bodies above its window and drops their contact points
//    with the old surface, so they fall into a new crater at the next step.
//  - ClosestPoint is exact for boxes, spheres and capsules; for meshes and terrains it clamps to
//    their bounds.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core.h"
#include "mesh.h"

namespace ct {

class Rigidbody;
class Collider;
class PhysicsWorld;
class TerrainData;
class Terrain;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
inline std::vector<std::string> EnumNames(ForceMode) { return {"Force", "Acceleration", "Impulse", "VelocityChange"}; }

// The layers a query sees: bit n for layer n. Empty (the default) sees nothing. Scene files write
// a number (the bits) or a list of layer names and numbers: ["Default", "Water", 8].
struct LayerMask {
    uint32_t value = 0;
    LayerMask() = default;
    constexpr LayerMask(uint32_t bits) : value(bits) {}
    operator uint32_t() const { return value; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0; }
};
template <>
struct Codec<LayerMask> {
    static void Read(LayerMask& v, const Json& j, LoadContext& c);
    static Json Write(const LayerMask& v, SaveContext&) { return v.value; }
    static void Copy(LayerMask& d, const LayerMask& s, CopyContext&) { d = s; }
};

// Whether a query sees trigger colliders: the global setting (Physics::queriesHitTriggers) or a choice.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct ContactPoint {
    Vec3 point{};
    Vec3 normal{};           // from the other collider towards the receiver
    float separation = 0;    // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// The other side of a contact, valid only during the hook.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;    // the other collider's body, if any
    GameObject* gameObject = nullptr;  // the body's object when there is a body, else the collider's
    Transform* transform = nullptr;    // of gameObject
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{};
};

struct RaycastHit {
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // of the hit collider's body when it has one, else the collider's
    Rigidbody* rigidbody() const;
};

class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;         // linear damping per second
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;
    Vec3 velocity{};
    Vec3 angularVelocity{};  // radians per second, world axes

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);
    // Kinematic bodies move there during the next step (pushing what is in the way); dynamic ones
    // are placed there at the next step. position()/rotation() already report the target.
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);
    Vec3 position() const;
    Quat rotation() const;
    Vec3 worldCenterOfMass() const { return position(); }
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    static void Describe(Schema<Rigidbody>& s);

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

    // --- used by the backend ----------------------------------------------------------------
    struct Pending {
        Vec3 force{}, torque{}, impulse{}, angularImpulse{}, velocityChange{}, angularVelocityChange{};
        bool hasMove = false, hasRotate = false;
        Vec3 movePosition{};
        Quat moveRotation{};
        int sleepRequest = 0;  // -1 sleep, +1 wake up
        bool any() const;
    };
    Pending pending;
    void* backend = nullptr;
};

class Collider : public Component {
public:
    bool isTrigger = false;

    // The body this collider moves with, or none for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider (empty at the object's position while not simulated).
    Bounds bounds() const;
    // The point of the collider nearest to `p` (p itself when inside).
    Vec3 ClosestPoint(Vec3 p) const;
    // Ray against this collider alone.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    static void Describe(Schema<Collider>& s);

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

    // --- used by the backend ----------------------------------------------------------------
    enum class Kind { Box, Sphere, Capsule, Mesh, Terrain };
    virtual Kind kind() const = 0;
    // Bumped whenever the shape must be rebuilt (size, centre, mesh assigned…).
    uint64_t shapeVersion() const { return shapeVersion_; }
    void MarkShapeChanged();
    void* backend = nullptr;

protected:
    uint64_t shapeVersion_ = 1;
};

class BoxCollider : public Collider {
public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
    Kind kind() const override { return Kind::Box; }
    static void Describe(Schema<BoxCollider>& s);
};

class SphereCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;
    Kind kind() const override { return Kind::Sphere; }
    static void Describe(Schema<SphereCollider>& s);
};

class CapsuleCollider : public Collider {
public:
    Vec3 center{};
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // 0 X, 1 Y, 2 Z
    Kind kind() const override { return Kind::Capsule; }
    static void Describe(Schema<CapsuleCollider>& s);
};

class MeshCollider : public Collider {
public:
    // Takes the MeshFilter's shared mesh on creation when none is set.
    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;
    // Assigns and rebuilds the shape at once (also for the same mesh again; null removes the shape).
    void SetSharedMesh(std::shared_ptr<Mesh> m);
    void SetConvex(bool c);
    Kind kind() const override { return Kind::Mesh; }
    void Awake() override;
    static void Describe(Schema<MeshCollider>& s);

    // The mesh and convex flag the current shape was built from (backend bookkeeping).
    std::shared_ptr<Mesh> builtMesh;
    bool builtConvex = false;
};

// The height field of a terrain. Uses `terrainData` when set, else the Terrain of its own object.
// It reads the terrain's heights in place, so height writes reach it at once; bodies over a
// written window are woken.
class TerrainCollider : public Collider {
public:
    std::shared_ptr<TerrainData> terrainData;
    TerrainData* data() const;
    Kind kind() const override { return Kind::Terrain; }
    static void Describe(Schema<TerrainCollider>& s);
};

// Queries and global settings, per world.
class Physics {
public:
    static constexpr float INF = std::numeric_limits<float>::infinity();

    static bool Raycast(World& w, const Ray& ray, RaycastHit& hit, float maxDistance = INF,
                        uint32_t layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(World& w, Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INF,
                        uint32_t layerMask = DEFAULT_RAYCAST_LAYERS,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return Raycast(w, Ray{origin, direction.Normalized()}, hit, maxDistance, layerMask, q);
    }
    // Every collider the ray crosses (one hit per collider), nearest first.
    static std::vector<RaycastHit> RaycastAll(World& w, const Ray& ray, float maxDistance = INF,
                                              uint32_t layerMask = DEFAULT_RAYCAST_LAYERS,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider whose volume meets the sphere, in the order the colliders were created.
    static std::vector<Collider*> OverlapSphere(World& w, Vec3 center, float radius, uint32_t layerMask = ALL_LAYERS,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);

    static Vec3 gravity(World& w);  // (0, −9.81, 0) by default
    static void SetGravity(World& w, Vec3 g);
    static bool queriesHitTriggers(World& w);  // true by default
    static void SetQueriesHitTriggers(World& w, bool on);
};

// The simulation service. FixedStep(dt): sync transforms and queued forces in, one Bullet step of
// dt, write dynamic bodies' transforms and velocities out, then deliver the buffered entry hooks.
class PhysicsWorld : public Service {
public:
    explicit PhysicsWorld(World& w);
    ~PhysicsWorld() override;
    static std::unique_ptr<PhysicsWorld> CreateService(World& w);

    void FixedStep(float dt) override;

    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    // Rebuilds a collider's shape now (mesh reassigned, size changed).
    void RebuildCollider(Collider* c);
    // Wakes the dynamic bodies whose boxes meet the world box (after a terrain window was written).
    void WakeBodiesIn(Vec3 min, Vec3 max);
    // Puts static colliders and kinematic bodies where their transforms are (done before each step
    // and by queries as described above); call it after moving objects to query them at once.
    void SyncTransforms();

    // What the simulation holds now: bodies in it (kinematic ones included), the dynamic ones, the
    // dynamic ones awake, the kinematic ones awake, colliders with a shape, and the pairs of nearby
    // objects it keeps looking at. For overlays, benchmarks and load tests.
    struct Counts {
        int bodies = 0, dynamicBodies = 0, awakeBodies = 0, awakeKinematic = 0, colliders = 0;
        int examinedPairs = 0;
    };
    Counts counts() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    World& world() { return world_; }

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ct
