// The narrowphase of one pair, with a shortcut for trigger spheres lying across the terrain, and
// the rule that the ground only ever pushes up.
//
// A trigger only needs to know that it overlaps the ground, yet Bullet tests a sphere against every
// height-field triangle under its box: a growing blast sphere tens of metres wide costs thousands of
// triangle tests a step, and every car carries a trigger sphere across the town. When the surface
// right under (or over) the sphere's centre lies inside the sphere, the pair touches, whatever the
// other triangles do: the contact is written as one point and the triangles are not visited.
#include "PhysicsImpl.h"

namespace ct {

namespace {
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

bool PhysicsWorld::Impl::SphereCrossesTerrain(const ColRec* sphere, const ColRec* terrain, btVector3& surfacePoint,
                                              float& depth) const {
    GroundGrid g;
    if (!terrain->obj || !sphere->obj || !g.Init(terrain->obj.get())) return false;
    float radius = static_cast<const btSphereShape*>(sphere->shape.get())->getRadius();
    btVector3 c = sphere->obj->getWorldTransform().getOrigin();
    int i, j;
    float fu, fv;
    if (!g.Cell(c.x(), c.z(), i, j, fu, fv)) return false;
    // However the cell is split into triangles, the surface over the centre lies between these.
    auto [low, high] = std::minmax({g.At(i, j), g.At(i + 1, j), g.At(i, j + 1), g.At(i + 1, j + 1)});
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
