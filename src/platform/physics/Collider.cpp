// Colliders: registration with the physics service, bounds and closest points from the transform.
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

namespace {

// The null check comes first so that an object in no scene does not match a world whose prototype
// scene is null.
bool InPrototypes(Component* c) { return c->gameObject()->scene() && c->gameObject()->scene() == c->world().prototypeScene(); }

// Transforms all eight local corners and boxes the results, so rotation and mirrored scale are
// covered: a unit cube turned 45 degrees about Y gets extents of about (0.707, 0.5, 0.707). The
// bits of i choose the corner; i = 5 takes max x, min y, max z.
Bounds BoxAround(const Transform& t, Vec3 localMin, Vec3 localMax) {
    Mat4 m = t.localToWorldMatrix();
    Bounds b;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        Vec3 p{i & 1 ? localMax.x : localMin.x, i & 2 ? localMax.y : localMin.y, i & 4 ? localMax.z : localMin.z};
        Vec3 w = m.MultiplyPoint3x4(p);
        if (first) { b.center = w; b.extents = {}; first = false; }
        else b.Encapsulate(w);
    }
    return b;
}

Vec3 ClampToBounds(const Bounds& b, Vec3 p) { return Vec3::Min(Vec3::Max(p, b.min()), b.max()); }

// The segment of a capsule in world space and its radius.
void CapsuleSegment(const CapsuleCollider& c, Vec3& a, Vec3& b, float& r) {
    const Transform& t = c.transform();
    Vec3 S = t.lossyScale();
    Vec3 s{std::fabs(S.x), std::fabs(S.y), std::fabs(S.z)};
    // The field can hold any integer; clamping keeps the indexing of s and axis in range, so 5
    // acts as Z.
    int d = Mathf::Clamp(c.direction, 0, 2);
    float across = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    r = std::fabs(c.radius) * across;
    // Height includes the caps, so the radius comes off each half. With height 2, radius 0.5 along
    // Y, scale (1, 3, 1) gives 3 - 0.5 = 2.5; scale (3, 1, 3) gives 1 - 1.5, which is cut to 0 and
    // leaves a sphere.
    float half = std::max(std::fabs(c.height) * s[d] * 0.5f - r, 0.0f);
    Vec3 axis{};
    axis[d] = 1;
    Vec3 center = t.TransformPoint(c.center);
    // Only the rotation is applied to the axis, because half already contains the scale.
    Vec3 w = t.rotation() * axis;
    a = center - w * half;
    b = center + w * half;
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Rigidbody* Collider::attachedRigidbody() const {
    // While registered, the answer is the body the simulation has recorded, which may be none;
    // otherwise the hierarchy is searched.
    if (auto* r = static_cast<ColRec*>(backend)) return r->body ? r->body->rb : nullptr;
    return gameObject()->GetComponentInParent<Rigidbody>();
}

void Collider::MarkShapeChanged() {
    // The version rises even while unregistered, when there is no shape to rebuild.
    ++shapeVersion_;
    if (backend) world().GetService<PhysicsWorld>().RebuildCollider(this);
}

// Worked out from the current fields and transform, so unlike the simulated shape it reflects
// edits at once.
Bounds Collider::bounds() const {
    const Transform& t = transform();
    switch (kind()) {
        case Kind::Box: {
            auto& b = static_cast<const BoxCollider&>(*this);
            return BoxAround(t, b.center - b.size * 0.5f, b.center + b.size * 0.5f);
        }
        case Kind::Sphere: {
            auto& s = static_cast<const SphereCollider&>(*this);
            float r = std::fabs(s.radius) * MaxAbs(t.lossyScale());
            return {t.TransformPoint(s.center), {r, r, r}};
        }
        case Kind::Capsule: {
            Vec3 a, b;
            float r;
            CapsuleSegment(static_cast<const CapsuleCollider&>(*this), a, b, r);
            // Starts as the box of the cap at a, then grows by the radius beyond both ends,
            // whichever way the segment points.
            Bounds out{a, {r, r, r}};
            out.Encapsulate(Vec3::Min(a, b) - Vec3{r, r, r});
            out.Encapsulate(Vec3::Max(a, b) + Vec3{r, r, r});
            return out;
        }
        case Kind::Mesh: {
            auto& m = static_cast<const MeshCollider&>(*this);
            if (!m.sharedMesh) return {t.position(), {}};
            return BoxAround(t, m.sharedMesh->bounds.min(), m.sharedMesh->bounds.max());
        }
        case Kind::Terrain: {
            auto& tc = static_cast<const TerrainCollider&>(*this);
            TerrainData* d = tc.data();
            if (!d) return {t.position(), {}};
            Vec3 s = d->size();
            // The terrain's position is its minimum corner, and rotation and scale play no part:
            // size (100, 20, 100) at the origin is centred on (50, 10, 50).
            Bounds b{t.position() + s * 0.5f, s * 0.5f};
            return b;
        }
    }
    return {t.position(), {}};
}

Vec3 Collider::ClosestPoint(Vec3 p) const {
    const Transform& t = transform();
    switch (kind()) {
        case Kind::Box: {
            auto& b = static_cast<const BoxCollider&>(*this);
            Vec3 q = t.InverseTransformPoint(p);
            Vec3 lo = b.center - b.size * 0.5f, hi = b.center + b.size * 0.5f;
            // A negative size swaps lo and hi, so they are sorted per axis before clamping.
            q = Vec3::Min(Vec3::Max(q, Vec3::Min(lo, hi)), Vec3::Max(lo, hi));
            return t.TransformPoint(q);
        }
        case Kind::Sphere: {
            auto& s = static_cast<const SphereCollider&>(*this);
            Vec3 c = t.TransformPoint(s.center);
            float r = std::fabs(s.radius) * MaxAbs(t.lossyScale());
            Vec3 d = p - c;
            float m = d.Magnitude();
            // A point at the centre has m = 0 and returns here, so the division never sees zero.
            return m <= r ? p : c + d / m * r;
        }
        case Kind::Capsule: {
            Vec3 a, b;
            float r;
            CapsuleSegment(static_cast<const CapsuleCollider&>(*this), a, b, r);
            Vec3 ab = b - a;
            float len2 = ab.SqrMagnitude();
            // Position of the nearest segment point, 0 at a and 1 at b. For a = (0, -1, 0), b =
            // (0, 1, 0), p = (3, 0.5, 0) it is 3 / 4 = 0.75. A segment shrunk to a point uses a,
            // avoiding a division by zero.
            float u = len2 > 1e-12f ? Mathf::Clamp01(Vec3::Dot(p - a, ab) / len2) : 0;
            Vec3 c = a + ab * u;
            Vec3 d = p - c;
            float m = d.Magnitude();
            return m <= r ? p : c + d / m * r;
        }
        case Kind::Mesh:
        case Kind::Terrain: return ClampToBounds(bounds(), p);
    }
    return p;
}

void Collider::OnEnable() {
    if (InPrototypes(this)) return;
    world().GetService<PhysicsWorld>().AddCollider(this);
}

void Collider::OnDisable() {
    if (backend) world().GetService<PhysicsWorld>().RemoveCollider(this);
}

// The derived part is already destroyed here, so removal must not call kind() or read the shape's
// fields.
Collider::~Collider() {
    if (backend) {
        if (PhysicsWorld* s = world().FindService<PhysicsWorld>()) s->RemoveCollider(this);
    }
}

void Collider::Describe(Schema<Collider>& s) { s.Field("isTrigger", &Collider::isTrigger); }

void BoxCollider::Describe(Schema<BoxCollider>& s) {
    s.Inherit<Collider>();
    s.Field("center", &BoxCollider::center);
    s.Field("size", &BoxCollider::size);
}

void SphereCollider::Describe(Schema<SphereCollider>& s) {
    s.Inherit<Collider>();
    s.Field("center", &SphereCollider::center);
    s.Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Describe(Schema<CapsuleCollider>& s) {
    s.Inherit<Collider>();
    s.Field("center", &CapsuleCollider::center);
    s.Field("radius", &CapsuleCollider::radius);
    s.Field("height", &CapsuleCollider::height);
    s.Field("direction", &CapsuleCollider::direction);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> m) {
    // Assigned before the call below, since a registered collider is rebuilt during it.
    sharedMesh = std::move(m);
    MarkShapeChanged();
}

void MeshCollider::SetConvex(bool c) {
    convex = c;
    MarkShapeChanged();
}

void MeshCollider::Awake() {
    // A mesh already set is kept. The filter's mesh is taken once, so later changes to the filter
    // are not followed here.
    if (!sharedMesh)
        if (auto* f = GetComponent<MeshFilter>()) sharedMesh = f->sharedMesh;
}

void MeshCollider::Describe(Schema<MeshCollider>& s) {
    s.Inherit<Collider>();
    s.Field("sharedMesh", &MeshCollider::sharedMesh);
    s.Field("convex", &MeshCollider::convex);
}

// Returns a borrowed pointer, looked up on each call; callers must handle null, as bounds() does.
TerrainData* TerrainCollider::data() const {
    if (terrainData) return terrainData.get();
    if (auto* t = GetComponent<Terrain>()) return t->data();
    return nullptr;
}

// terrainData is not described, so it has to be set from code; otherwise data() uses the object's
// Terrain.
void TerrainCollider::Describe(Schema<TerrainCollider>& s) { s.Inherit<Collider>(); }

CT_COMPONENT(BoxCollider)
CT_COMPONENT(SphereCollider)
CT_COMPONENT(CapsuleCollider)
CT_COMPONENT(MeshCollider)
CT_COMPONENT(TerrainCollider)

}  // namespace ct
