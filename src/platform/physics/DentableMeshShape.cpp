#include "DentableMeshShape.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Lanes.h"

namespace ct {

namespace {

// Triangles per leaf (the median split leaves between half and all of them): few enough that a
// query reads little it does not need, enough that a dent refits a few boxes per hundred vertices
// and reads few vertices twice (16 costs a dent's refit a third more, 64 saves it a sixth).
constexpr uint32_t LEAF_TRIANGLES = 32;
// Halving the triangles at each level keeps the depth near log2 of their count; the limit only
// bounds the walks' stacks.
constexpr int MAX_DEPTH = 48;

using namespace lanes;

bool Overlaps(const float* alo, const float* ahi, const float* blo, const float* bhi) {
    return alo[0] <= bhi[0] && ahi[0] >= blo[0] && alo[1] <= bhi[1] && ahi[1] >= blo[1] && alo[2] <= bhi[2] && ahi[2] >= blo[2];
}

// Whether the segment from `from` to `from + d × t`, 0 ≤ t ≤ tmax, meets the box grown by `pad`.
bool SegmentMeets(const btVector3& from, const btVector3& d, float tmax, const float* lo, const float* hi, float pad) {
    float t0 = 0, t1 = tmax;
    for (int k = 0; k < 3; ++k) {
        float a = lo[k] - pad, b = hi[k] + pad, o = from[k];
        if (std::fabs(d[k]) < 1e-12f) {
            if (o < a || o > b) return false;
            continue;
        }
        float inv = 1 / d[k];
        float ta = (a - o) * inv, tb = (b - o) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether the triangle may meet the box: separated along one of the box's axes or along the
// triangle's normal, it cannot (the edge-by-edge axes are left out: they would only turn away a
// few more, and a test that passes too much is only slower).
bool MayMeet(const DentableMeshShape::ConvexBox& b, const btVector3* tri) {
    btVector3 q[3];
    for (int c = 0; c < 3; ++c) {
        btVector3 d = tri[c] - b.centre;
        q[c].setValue(d.dot(b.axis[0]), d.dot(b.axis[1]), d.dot(b.axis[2]));
    }
    for (int k = 0; k < 3; ++k) {
        float lo = std::min({q[0][k], q[1][k], q[2][k]}), hi = std::max({q[0][k], q[1][k], q[2][k]});
        if (lo > b.half[k] || hi < -b.half[k]) return false;
    }
    btVector3 n = (q[1] - q[0]).cross(q[2] - q[0]);
    return std::fabs(n.dot(q[0])) <= b.half.dot(n.absolute());
}

// The squared distance from p to the triangle (a, b, c): the closest point found by the region
// the point lies in, over the corners, the edges and the face.
float SquaredDistanceToTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return ap.length2();
    btVector3 bp = p - b;
    float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return bp.length2();
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).length2();
    btVector3 cp = p - c;
    float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return cp.length2();
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).length2();
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length2();
    float sum = va + vb + vc;
    if (!(std::fabs(sum) > 1e-30f)) return std::min({ap.length2(), bp.length2(), cp.length2()});  // a degenerate triangle
    return (p - (a + ab * (vb / sum) + ac * (vc / sum))).length2();
}

}  // namespace

bool DentableMeshShape::AnyTriangleWithin(const btVector3& centre, float radius) const {
    const float lo[3] = {centre.x() - radius, centre.y() - radius, centre.z() - radius};
    const float hi[3] = {centre.x() + radius, centre.y() + radius, centre.z() + radius};
    const float r2 = radius * radius;
    bool found = false;
    Walk(lo, hi, [&](const Node& n) {
        if (found) return false;
        if (n.right >= 0) return true;
        for (uint32_t s = leafTriStart_[static_cast<size_t>(n.leaf)]; s < leafTriStart_[static_cast<size_t>(n.leaf) + 1] && !found; ++s) {
            uint32_t t = leafTris_[s];
            btVector3 v[3];
            for (int c = 0; c < 3; ++c) {
                const float* p = verts_ + 3 * idx_[3 * t + c];
                v[c].setValue(p[0], p[1], p[2]);
            }
            found = SquaredDistanceToTriangle(centre, v[0], v[1], v[2]) <= r2;
        }
        return false;
    });
    return found;
}

thread_local const DentableMeshShape::ConvexBox* DentableMeshShape::active_ = nullptr;

DentableMeshShape::DentableMeshShape(const int* idx, int triangleCount, const float* verts, int vertexCount)
    : idx_(idx), verts_(verts), vertexCount_(static_cast<uint32_t>(std::max(vertexCount, 0))) {
    // Not CUSTOM_CONCAVE_SHAPE_TYPE: Bullet's convex-concave collision takes that one for a signed
    // distance field. The fast-concave-mesh type is treated as a plain concave shape throughout.
    m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
    uint32_t n = static_cast<uint32_t>(std::max(triangleCount, 0));
    std::vector<uint32_t> order(n);
    std::vector<float> centres(3 * static_cast<size_t>(n));
    for (uint32_t t = 0; t < n; ++t) {
        order[t] = t;
        for (int k = 0; k < 3; ++k)
            centres[3 * t + k] = (verts[3 * idx[3 * t] + k] + verts[3 * idx[3 * t + 1] + k] + verts[3 * idx[3 * t + 2] + k]) / 3;
    }
    nodes_.reserve(n / LEAF_TRIANGLES * 2 + 2);
    if (n > 0) Build(order.data(), n, centres, 0);
    leafTriStart_.push_back(static_cast<uint32_t>(leafTris_.size()));
    leafVertStart_.push_back(static_cast<uint32_t>(leafVerts_.size()));
    // Children follow their parent, so going backwards fits every child before its parent.
    for (size_t i = nodes_.size(); i-- > 0;) {
        if (nodes_[i].right < 0) FitLeaf(nodes_[i]);
        else Merge(i);
    }
}

void DentableMeshShape::Merge(size_t i) {
    Node& node = nodes_[i];
    const Node &l = nodes_[i + 1], &r = nodes_[static_cast<size_t>(node.right)];
    Store3(node.lo, Min4(Load3(r.lo), Load3(l.lo)));
    Store3(node.hi, Max4(Load3(r.hi), Load3(l.hi)));
}

int DentableMeshShape::Build(uint32_t* order, uint32_t count, std::vector<float>& centres, int depth) {
    int self = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    if (count <= LEAF_TRIANGLES || depth >= MAX_DEPTH) {
        nodes_[static_cast<size_t>(self)].right = -1;
        nodes_[static_cast<size_t>(self)].leaf = static_cast<int32_t>(leafTriStart_.size());
        leafTriStart_.push_back(static_cast<uint32_t>(leafTris_.size()));
        leafVertStart_.push_back(static_cast<uint32_t>(leafVerts_.size()));
        size_t v0 = leafVerts_.size();
        for (uint32_t i = 0; i < count; ++i) {
            leafTris_.push_back(order[i]);
            for (int k = 0; k < 3; ++k) leafVerts_.push_back(static_cast<uint32_t>(idx_[3 * order[i] + k]));
        }
        std::sort(leafVerts_.begin() + static_cast<std::ptrdiff_t>(v0), leafVerts_.end());
        leafVerts_.erase(std::unique(leafVerts_.begin() + static_cast<std::ptrdiff_t>(v0), leafVerts_.end()), leafVerts_.end());
        return self;
    }
    // Split at the median of the triangle centres along the axis they spread most on.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], centres[3 * order[i] + k]);
            hi[k] = std::max(hi[k], centres[3 * order[i] + k]);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
    uint32_t half = count / 2;
    std::nth_element(order, order + half, order + count,
                     [&](uint32_t a, uint32_t b) { return centres[3 * a + axis] < centres[3 * b + axis]; });
    Build(order, half, centres, depth + 1);
    int right = Build(order + half, count - half, centres, depth + 1);
    nodes_[static_cast<size_t>(self)].right = right;
    nodes_[static_cast<size_t>(self)].leaf = -1;
    return self;
}

void DentableMeshShape::FitLeaf(Node& n) const {
    const uint32_t* v = leafVerts_.data();
    uint32_t b = leafVertStart_[static_cast<size_t>(n.leaf)], e = leafVertStart_[static_cast<size_t>(n.leaf) + 1];
    F4 lo = Load3(verts_ + 3 * static_cast<size_t>(v[b])), hi = lo;
    for (uint32_t i = b + 1; i < e; ++i) {
        F4 p = Load3(verts_ + 3 * static_cast<size_t>(v[i]));
        lo = Min4(p, lo);
        hi = Max4(p, hi);
    }
    Store3(n.lo, lo);
    Store3(n.hi, hi);
}

void DentableMeshShape::FitLeafAxis(Node& n, int k) const {
    const uint32_t* v = leafVerts_.data();
    const float* c = verts_ + k;
    uint32_t b = leafVertStart_[static_cast<size_t>(n.leaf)], e = leafVertStart_[static_cast<size_t>(n.leaf) + 1];
    float lo = c[3 * static_cast<size_t>(v[b])], hi = lo;
    for (uint32_t i = b + 1; i < e; ++i) {
        float p = c[3 * static_cast<size_t>(v[i])];
        lo = p < lo ? p : lo;  // as Min4 and Max4 take them
        hi = p > hi ? p : hi;
    }
    n.lo[k] = lo;
    n.hi[k] = hi;
}

// A node whose box misses the region holds no vertex that moved (its box held their old places),
// so it stays as it is. The walk keeps the inner nodes it entered, whose boxes are merged again
// from the last back: children come after their parent.
void DentableMeshShape::Refit(const btVector3& lo, const btVector3& hi, int axes) {
    if (nodes_.empty() || (axes & 7) == 0) return;
    const F4 qlo = {lo.x(), lo.y(), lo.z(), 0}, qhi = {hi.x(), hi.y(), hi.z(), 0};
    const int axis = axes == 1 ? 0 : axes == 2 ? 1 : axes == 4 ? 2 : -1;
    int stack[MAX_DEPTH + 2];
    int top = 0;
    stack[top++] = 0;
    refitted_.clear();
    Node* nodes = nodes_.data();
    while (top > 0) {
        int i = stack[--top];
        Node& n = nodes[i];
        if ((LessMask(qhi, Load3(n.lo)) | LessMask(Load3(n.hi), qlo)) & 7) continue;
        if (n.right >= 0) {
            refitted_.push_back(i);
            stack[top++] = n.right;
            stack[top++] = i + 1;
        } else if (axis >= 0) {
            FitLeafAxis(n, axis);
        } else {
            FitLeaf(n);
        }
    }
    for (size_t k = refitted_.size(); k-- > 0;) Merge(static_cast<size_t>(refitted_[k]));
}

template <class Accept>
void DentableMeshShape::Walk(const float* lo, const float* hi, Accept&& accept) const {
    if (nodes_.empty()) return;
    int stack[MAX_DEPTH + 2];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = nodes_[static_cast<size_t>(stack[--top])];
        if (!Overlaps(n.lo, n.hi, lo, hi) || !accept(n)) continue;
        if (n.right < 0) continue;
        stack[top++] = n.right;
        stack[top++] = static_cast<int>(&n - nodes_.data()) + 1;
    }
}

void DentableMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const {
    float lo[3] = {aabbMin.x(), aabbMin.y(), aabbMin.z()}, hi[3] = {aabbMax.x(), aabbMax.y(), aabbMax.z()};
    // The box of a ray, or of a shape swept along a path (a fast body's continuous test), can
    // cover most of a large mesh: its nodes are also cut by the path itself, widened by the swept
    // shape's reach from its origin, and only up to the nearest hit so far.
    const ConvexBox* near = active_;
    auto* ray = near ? nullptr : dynamic_cast<btTriangleRaycastCallback*>(callback);
    auto* cast = near || ray ? nullptr : dynamic_cast<btTriangleConvexcastCallback*>(callback);
    btVector3 from(0, 0, 0), d(0, 0, 0);
    float pad = 1e-3f;
    const btScalar* reach = nullptr;
    if (ray) {
        from = ray->m_from;
        d = ray->m_to - ray->m_from;
        reach = &ray->m_hitFraction;
    } else if (cast) {
        btTransform toLocal = cast->m_triangleToWorld.inverse();
        from = toLocal * cast->m_convexShapeFrom.getOrigin();
        d = toLocal * cast->m_convexShapeTo.getOrigin() - from;
        btVector3 mn, mx;
        cast->m_convexShape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 far = mn.absolute();
        far.setMax(mx.absolute());
        pad += far.length() + cast->m_triangleCollisionMargin;
        reach = &cast->m_hitFraction;
    }
    btVector3 tri[3];
    Walk(lo, hi, [&](const Node& n) {
        if (reach && !SegmentMeets(from, d, *reach, n.lo, n.hi, pad)) return false;
        if (n.right >= 0) return true;
        for (uint32_t s = leafTriStart_[static_cast<size_t>(n.leaf)]; s < leafTriStart_[static_cast<size_t>(n.leaf) + 1]; ++s) {
            uint32_t t = leafTris_[s];
            float tlo[3] = {1e30f, 1e30f, 1e30f}, thi[3] = {-1e30f, -1e30f, -1e30f};
            for (int c = 0; c < 3; ++c) {
                const float* p = verts_ + 3 * idx_[3 * t + c];
                tri[c].setValue(p[0], p[1], p[2]);
                for (int k = 0; k < 3; ++k) {
                    tlo[k] = std::min(tlo[k], p[k]);
                    thi[k] = std::max(thi[k], p[k]);
                }
            }
            if (!Overlaps(tlo, thi, lo, hi) || (near && !MayMeet(*near, tri))) continue;
            callback->processTriangle(tri, 0, static_cast<int>(t));
        }
        return false;
    });
}

void DentableMeshShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    if (nodes_.empty()) {
        aabbMin = aabbMax = t.getOrigin();
        return;
    }
    const Node& root = nodes_[0];
    btTransformAabb(btVector3(root.lo[0], root.lo[1], root.lo[2]), btVector3(root.hi[0], root.hi[1], root.hi[2]), getMargin(), t,
                    aabbMin, aabbMax);
}

}  // namespace ct
