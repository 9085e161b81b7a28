#include "GroundContact.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "PhysicsImpl.h"

namespace ct {

namespace {

// Hulls of more distinct corners than this are tested by their corners only: the plane search
// grows with the cube of the corners, and such round debris is rare.
constexpr size_t MAX_FACETED_CORNERS = 16;
// A grid point must be this far inside a body before it adds a contact of its own: on flat ground
// every grid point under a resting panel lies on its face, and the corners already hold it there.
constexpr float GRID_POINT_DEPTH = 0.01f;
// Bodies that cover more grid points than this (none of the town's debris) are tested by their
// corners only.
constexpr int MAX_GRID_POINTS = 4096;

// What the ground needs of a body's shape: corners and face planes in the shape's frame, and how
// far the surface stands out beyond them (a hull's margin).
struct Solid {
    const btVector3* corners = nullptr;
    size_t cornerCount = 0;
    btVector3 box[8];
    const btVector4* planes = nullptr;
    size_t planeCount = 0;
    btVector4 boxPlanes[6];
    float extra = 0;

    bool Init(const btCollisionShape* s) {
        if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btVector3 e = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            for (int k = 0; k < 8; ++k) box[k] = btVector3(k & 1 ? e.x() : -e.x(), k & 2 ? e.y() : -e.y(), k & 4 ? e.z() : -e.z());
            for (int a = 0; a < 3; ++a)
                for (int sgn = 0; sgn < 2; ++sgn) {
                    btVector4 p(0, 0, 0, e[a]);
                    p[a] = sgn ? -1.0f : 1.0f;
                    boxPlanes[2 * a + sgn] = p;
                }
            corners = box;
            cornerCount = 8;
            planes = boxPlanes;
            planeCount = 6;
            return true;
        }
        if (s->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE) return false;
        if (auto* hull = dynamic_cast<const FacetedHullShape*>(s)) {
            corners = hull->corners().data();
            cornerCount = hull->corners().size();
            planes = hull->planes().data();
            planeCount = hull->planes().size();
            extra = hull->getMargin();
            return cornerCount > 0;
        }
        return false;
    }
};

class GroundAlgorithm : public btActivatingCollisionAlgorithm {
public:
    GroundAlgorithm(btPersistentManifold* shared, const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                    const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(ci, w0, w1), manifold_(shared) {}
    ~GroundAlgorithm() override {
        if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        bool groundFirst = w0->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* bodyW = groundFirst ? w1 : w0;
        const btCollisionObjectWrapper* groundW = groundFirst ? w0 : w1;
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(bodyW->getCollisionObject(), groundW->getCollisionObject());
            own_ = true;
        }
        out->setPersistentManifold(manifold_);
        GroundGrid g;
        Solid s;
        if (g.Init(groundW->getCollisionObject()) && s.Init(bodyW->getCollisionShape())) Collide(g, s, *bodyW, *out);
        if (own_) out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override { return 1; }
    void getAllContactManifolds(btManifoldArray& a) override {
        if (manifold_ && own_) a.push_back(manifold_);
    }

private:
    void Collide(const GroundGrid& g, const Solid& s, const btCollisionObjectWrapper& bodyW, btManifoldResult& out) {
        const btTransform& T = bodyW.getWorldTransform();
        // Contacts go in the manifold's order, whichever way round the pair came.
        bool bodyIsA = manifold_->getBody0() == bodyW.getCollisionObject();
        auto add = [&](const btVector3& up, const btVector3& onGround, float depth) {
            if (bodyIsA) out.addContactPoint(up, onGround, depth);
            else out.addContactPoint(-up, onGround + up * depth, depth);
        };
        // Each corner against the surface under it.
        float lowest = 1e30f;
        for (size_t k = 0; k < s.cornerCount; ++k) {
            btVector3 p = T * s.corners[k];
            lowest = std::min(lowest, p.y());
            float y;
            btVector3 n;
            if (!g.Surface(p.x(), p.z(), y, n)) continue;
            float dist = (p.y() - y) * n.y() - s.extra;
            if (dist > manifold_->getContactBreakingThreshold()) continue;
            add(n, p - n * (dist + s.extra), dist);
        }
        if (s.planeCount == 0) return;
        // Each grid point under the body that is inside it: the ground poking through a face.
        btVector3 mn, mx;
        bodyW.getCollisionShape()->getAabb(T, mn, mx);
        int i0 = std::max(0, static_cast<int>(std::ceil((mn.x() - g.corner.x()) / g.cellX)));
        int i1 = std::min(g.R - 1, static_cast<int>(std::floor((mx.x() - g.corner.x()) / g.cellX)));
        int j0 = std::max(0, static_cast<int>(std::ceil((mn.z() - g.corner.z()) / g.cellZ)));
        int j1 = std::min(g.R - 1, static_cast<int>(std::floor((mx.z() - g.corner.z()) / g.cellZ)));
        if (i1 < i0 || j1 < j0 || (i1 - i0 + 1) * (j1 - j0 + 1) > MAX_GRID_POINTS) return;
        // Nothing to find where the ground under the body is one level plane (the corners meet it
        // exactly), or lies wholly below the body's lowest corner (a convex body has nothing lower).
        float gridLo = 1e30f, gridHi = -1e30f;
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                float y = g.At(i, j);
                gridLo = std::min(gridLo, y);
                gridHi = std::max(gridHi, y);
            }
        if (gridHi - gridLo < 1e-4f || gridHi < lowest - s.extra) return;
        btMatrix3x3 toLocal = T.getBasis().transpose();
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                float y = g.At(i, j);
                if (y < mn.y() || y > mx.y()) continue;
                btVector3 p(g.corner.x() + static_cast<float>(i) * g.cellX, y, g.corner.z() + static_cast<float>(j) * g.cellZ);
                btVector3 local = toLocal * (p - T.getOrigin());
                btVector3 up = g.GridNormal(i, j);
                btVector3 down = toLocal * -up;  // the way the point leaves the body as the body rises
                float exit = 1e30f;
                bool inside = true;
                for (size_t f = 0; f < s.planeCount && inside; ++f) {
                    const btVector4& pl = s.planes[f];
                    btVector3 nrm(pl.x(), pl.y(), pl.z());
                    float room = pl.w() + s.extra - nrm.dot(local);
                    if (room < 0) inside = false;
                    float along = nrm.dot(down);
                    if (along > 1e-6f) exit = std::min(exit, room / along);
                }
                if (!inside || exit < GRID_POINT_DEPTH || exit > 1e29f) continue;
                add(up, p, -exit);
            }
    }

    btPersistentManifold* manifold_;
    bool own_ = false;
};

struct GroundCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* bullets = nullptr;  // for height fields that are not a terrain's
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        bool groundFirst = w0->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE;
        GroundGrid g;
        if (!g.Init((groundFirst ? w0 : w1)->getCollisionObject()))
            return bullets ? bullets->CreateCollisionAlgorithm(ci, w0, w1) : nullptr;
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GroundAlgorithm));
        return new (mem) GroundAlgorithm(ci.m_manifold, ci, w0, w1);
    }
};

}  // namespace

void FacetedHullShape::FindFacets() {
    corners_.clear();
    planes_.clear();
    for (int i = 0; i < getNumPoints(); ++i) corners_.push_back(getScaledPoint(i));
    DropRepeatedPoints(corners_);
    size_t n = corners_.size();
    if (n < 4 || n > MAX_FACETED_CORNERS) return;
    // Every plane through three corners with all the others on one side is a face.
    float scale = 0;
    for (const btVector3& p : corners_) scale = std::max(scale, p.length());
    const float tol = std::max(1e-5f, scale * 1e-4f);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            for (size_t c = b + 1; c < n; ++c) {
                btVector3 nrm = (corners_[b] - corners_[a]).cross(corners_[c] - corners_[a]);
                if (nrm.length2() < 1e-12f) continue;
                nrm.normalize();
                float d = nrm.dot(corners_[a]);
                bool below = true, above = true;
                for (size_t k = 0; k < n && (below || above); ++k) {
                    float s = nrm.dot(corners_[k]) - d;
                    below = below && s <= tol;
                    above = above && s >= -tol;
                }
                if (!below && !above) continue;
                if (!below) {
                    nrm = -nrm;
                    d = -d;
                }
                bool dup = false;
                for (const btVector4& q : planes_) dup = dup || (nrm.dot(btVector3(q.x(), q.y(), q.z())) > 1 - 1e-5f && std::fabs(q.w() - d) < tol);
                if (!dup) planes_.emplace_back(nrm.x(), nrm.y(), nrm.z(), d);
            }
}

void DropRepeatedPoints(std::vector<btVector3>& pts) {
    size_t kept = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        bool seen = false;
        for (size_t k = 0; k < kept && !seen; ++k) seen = (pts[k] - pts[i]).length2() < 1e-12f;
        if (!seen) pts[kept++] = pts[i];
    }
    pts.resize(kept);
}

bool MeetsGroundByCorners(const btCollisionShape* shape) {
    Solid s;
    return shape && s.Init(shape);
}

void InstallGroundContacts(btCollisionDispatcher& dispatcher, std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>>& keep) {
    for (int shape : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE})
        for (bool groundFirst : {false, true}) {
            int a = groundFirst ? TERRAIN_SHAPE_PROXYTYPE : shape, b = groundFirst ? shape : TERRAIN_SHAPE_PROXYTYPE;
            auto f = std::make_unique<GroundCreateFunc>();
            f->bullets = dispatcher.getCollisionConfiguration()->getCollisionAlgorithmCreateFunc(a, b);
            dispatcher.registerCollisionCreateFunc(a, b, f.get());
            keep.push_back(std::move(f));
        }
}

}  // namespace ct
