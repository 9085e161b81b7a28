// The narrowphase of one pair, with a shortcut for trigger spheres lying across the terrain, and
// the rule that the ground only ever pushes up.
//
// A trigger only needs to know that it overlaps the ground, yet Bullet tests a sphere against every
// height-field triangle under its box: a growing blast sphere tens of metres wide costs thousands of
// triangle tests a step, and every car carries a trigger sphere across the town. When the surface
// right under (or over) the sphere's centre lies inside the sphere, the pair touches, whatever the
// other triangles do: the contact is written as one point and the triangles are not visited.
#include <cmath>
#include <tuple>

#include "DentableMeshShape.h"
#include "PhysicsImpl.h"

namespace ct {

namespace {
// A convex shape's box in its own frame (the object's frame: a body of one shape at its origin, or
// a collider's own object) and the distance at which Bullet still keeps a contact with it, which
// grows with the shape's reach from its origin.
struct LocalBox {
    btVector3 centre, half;
    float keep;
};
LocalBox BoxOf(const btCollisionShape* s) {
    btVector3 mn, mx;
    s->getAabb(btTransform::getIdentity(), mn, mx);
    LocalBox b;
    b.centre = (mn + mx) * 0.5f;
    b.half = (mx - mn) * 0.5f;
    b.keep = (b.centre.length() + b.half.length()) * gContactBreakingThreshold + 1e-3f;
    return b;
}

// Whether two boxes, each in its own frame, are apart by more than `gap` (the separating-axis
// test over the two boxes' faces and their edges' cross products).
bool Apart(const LocalBox& A, const btTransform& ta, const LocalBox& B, const btTransform& tb, float gap) {
    const btMatrix3x3& ra = ta.getBasis();
    btMatrix3x3 r = ra.transposeTimes(tb.getBasis());  // r[i][j]: A's axis i against B's axis j
    btVector3 t = (tb * B.centre - ta * A.centre) * ra;  // B's centre along A's axes
    btVector3 a = A.half + btVector3(gap, gap, gap), b = B.half;
    float ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a[i] + b[0] * ar[i][0] + b[1] * ar[i][1] + b[2] * ar[i][2]) return true;
    for (int j = 0; j < 3; ++j) {
        float along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(along) > a[0] * ar[0][j] + a[1] * ar[1][j] + a[2] * ar[2][j] + b[j]) return true;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra_ = a[i1] * ar[i2][j] + a[i2] * ar[i1][j];
            float rb_ = b[j1] * ar[i][j2] + b[j2] * ar[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra_ + rb_) return true;
        }
    }
    return false;
}

// The contact points a pair still holds, dropped when its shapes have moved apart: what Bullet's
// own test would have done with them.
void DropPoints(btBroadphasePair& pair) {
    if (!pair.m_algorithm) return;
    static thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) manifolds[i]->clearManifold();
}

// A height field is only a surface to Bullet, so a thin body whose middle has gone under it (a
// fragment tumbling edge first, a plate landing flat) gets contacts pushing it further down, and
// falls through the ground. The ground is solid under its surface: a contact that would push a
// body down is mirrored to push it up.
bool GroundPushesUp(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int,
                    int) {
    const ColRec* g0 = AsCollider(w0->getCollisionObject());
    const ColRec* g1 = AsCollider(w1->getCollisionObject());
    bool groundIsB = g1 && g1->terrain;
    if (!groundIsB && !(g0 && g0->terrain)) return false;
    // The normal on B points from B towards A: out of the ground when the ground is B.
    float up = groundIsB ? cp.m_normalWorldOnB.y() : -cp.m_normalWorldOnB.y();
    if (up >= 0) return false;
    cp.m_normalWorldOnB.setY(-cp.m_normalWorldOnB.y());
    return true;
}
const bool groundRuleInstalled = [] {
    gContactAddedCallback = GroundPushesUp;
    return true;
}();
}  // namespace

namespace {
// The lowest and highest the terrain's surface can be over (x, z): however the grid cell there is
// split into triangles, the surface lies between its four corners. False off the grid.
bool SurfaceSpan(const ColRec* terrain, float x, float z, float& low, float& high) {
    GroundGrid g;
    int i, j;
    float fu, fv;
    if (!terrain->obj || !g.Init(terrain->obj.get()) || !g.Cell(x, z, i, j, fu, fv)) return false;
    std::tie(low, high) = std::minmax({g.At(i, j), g.At(i + 1, j), g.At(i, j + 1), g.At(i + 1, j + 1)});
    return true;
}
}  // namespace

bool PhysicsWorld::Impl::SphereHoldsTerrain(const ColRec* terrain, const btVector3& c, float radius) const {
    float low, high;
    return SurfaceSpan(terrain, c.x(), c.z(), low, high) && low >= c.y() - radius && high <= c.y() + radius;
}

bool PhysicsWorld::Impl::SphereCrossesTerrain(const ColRec* sphere, const ColRec* terrain, btVector3& surfacePoint,
                                              float& depth) const {
    if (!sphere->obj) return false;
    float radius = static_cast<const btSphereShape*>(sphere->shape.get())->getRadius();
    btVector3 c = sphere->obj->getWorldTransform().getOrigin();
    float low, high;
    if (!SurfaceSpan(terrain, c.x(), c.z(), low, high)) return false;
    float reach = radius * 0.99f;
    if (low < c.y() - reach || high > c.y() + reach) return false;
    float y = (low + high) * 0.5f;
    surfacePoint = btVector3(c.x(), y, c.z());
    depth = std::min(-1e-4f, std::fabs(c.y() - y) - radius);
    return true;
}

void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ColRec* c0 = AsCollider(o0);
    ColRec* c1 = AsCollider(o1);
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    // Bullet finds the contacts of two convex shapes by an iterative search over their points,
    // even for the many pairs in a debris pile whose world boxes overlap while the pieces do not
    // touch. Two boxes that fit the shapes in their own frames settle most of those at once.
    if (s0->isConvex() && s1->isConvex() && d.needsCollision(o0, o1)) {
        LocalBox b0 = BoxOf(s0), b1 = BoxOf(s1);
        if (Apart(b0, o0->getWorldTransform(), b1, o1->getWorldTransform(), std::max(b0.keep, b1.keep))) {
            DropPoints(pair);
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    // A convex shape against a mesh: the mesh's triangles are narrowed to those near its box.
    const btCollisionObject* meshObj = s0->getShapeType() == FAST_CONCAVE_MESH_PROXYTYPE   ? o0
                                       : s1->getShapeType() == FAST_CONCAVE_MESH_PROXYTYPE ? o1
                                                                                           : nullptr;
    const btCollisionObject* convexObj = meshObj == o0 ? o1 : o0;
    if (meshObj && convexObj->getCollisionShape()->isConvex()) {
        LocalBox b = BoxOf(convexObj->getCollisionShape());
        btTransform rel = meshObj->getWorldTransform().inverseTimes(convexObj->getWorldTransform());
        // A triangle is met within its own margin plus the distance a contact is kept at.
        float keep = b.keep + meshObj->getCollisionShape()->getMargin();
        DentableMeshShape::ConvexBox box;
        box.centre = rel * b.centre;
        for (int k = 0; k < 3; ++k) box.axis[k] = rel.getBasis().getColumn(k);
        box.half = b.half + btVector3(keep, keep, keep);
        DentableMeshShape::OnlyNear only(box);
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    if (c0 && c1 && d.needsCollision(o0, o1)) {
        ColRec* sphere = c0->trigger ? c0 : c1->trigger ? c1 : nullptr;
        ColRec* ground = sphere == c0 ? c1 : c0;
        if (sphere && ground->terrain && sphere->shape && sphere->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            btVector3 surface;
            float depth = 0;
            if (static_cast<Dispatcher&>(d).impl.SphereCrossesTerrain(sphere, ground, surface, depth)) {
                // The pair's algorithm keeps its manifold (and so the contact) while it lives; a sphere
                // that changes size gets a new pair, and so a new algorithm, every step.
                if (!pair.m_algorithm) {
                    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
                    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
                    pair.m_algorithm = d.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                }
                btManifoldArray manifolds;
                if (pair.m_algorithm) pair.m_algorithm->getAllContactManifolds(manifolds);
                if (manifolds.size() != 1) {
                    btCollisionDispatcher::defaultNearCallback(pair, d, info);
                    return;
                }
                btPersistentManifold* m = manifolds[0];
                btVector3 normalOnB = m->getBody1() == ground->obj.get() ? btVector3(0, 1, 0) : btVector3(0, -1, 0);
                btManifoldPoint pt(m->getBody0()->getWorldTransform().invXform(surface),
                                   m->getBody1()->getWorldTransform().invXform(surface), normalOnB, depth);
                pt.m_positionWorldOnA = surface;
                pt.m_positionWorldOnB = surface;
                m->clearManifold();
                m->addManifoldPoint(pt);
                return;
            }
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

}  // namespace ct
