// A static triangle mesh for Bullet whose tree of boxes is refitted in place when vertices move.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace ct {

// Bullet's own mesh tree keeps a quantised box per triangle, so a dent over a few thousand
// triangles refits twice as many nodes, and a vertex leaving the quantised range rebuilds it all.
// This tree keeps float boxes over groups of a few neighbouring triangles and the vertices they
// use, so a refit reads each moved group's vertices once and never needs more room.
ATTRIBUTE_ALIGNED16(class) DentableMeshShape : public btConcaveShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    // `idx`: three vertex indices per triangle, each below `vertexCount`; `verts`: three floats per
    // vertex, already scaled. Both are read in place: they must stay where they are while the shape
    // lives, and whoever moves a vertex calls Refit.
    DentableMeshShape(const int* idx, int triangleCount, const float* verts, int vertexCount);

    // The vertices moved inside the box [lo, hi], which holds their old and new places: the
    // groups whose boxes meet it are fitted again, and the boxes above them. A dent's box holds
    // a few groups of many. `axes` (bit k for axis k) are the coordinates that changed: a dent
    // moves vertices along one, and the groups' other sides stay as they are.
    void Refit(const btVector3& lo, const btVector3& hi, int axes = 7);

    // The box of a convex shape whose contacts with a mesh are being found, in the mesh's frame:
    // its centre, its axes and its half sides, already widened by the distance at which Bullet
    // still keeps a contact. A piece lying at a slant against a wall has a box in world axes that
    // takes in many of the wall's triangles it does not come near; the exact test of each is the
    // dearest thing in a debris pile.
    struct ConvexBox {
        btVector3 centre, axis[3], half;
    };
    // While one lives, this thread's triangle walks over any DentableMeshShape hand on only the
    // triangles that the box may touch. Whoever sets it knows that the walks it covers are the
    // contact search of that one shape.
    class OnlyNear {
    public:
        explicit OnlyNear(const ConvexBox& box) : previous_(active_) { active_ = &box; }
        ~OnlyNear() { active_ = previous_; }
        OnlyNear(const OnlyNear&) = delete;
        OnlyNear& operator=(const OnlyNear&) = delete;

    private:
        const ConvexBox* previous_;
    };

    // Whether a triangle comes within `radius` of `centre` (the mesh's frame): an overlap query
    // needs one such triangle, where a contact test would measure every triangle under the box.
    bool AnyTriangleWithin(const btVector3& centre, float radius) const;

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin, const btVector3& aabbMax) const override;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    // The vertices come scaled; the scaling is only kept to be reported.
    void setLocalScaling(const btVector3& s) override { scaling_ = s; }
    const btVector3& getLocalScaling() const override { return scaling_; }
    // Static: no mass to spread.
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "DentableMesh"; }

private:
    struct Node {
        float lo[3], hi[3];
        int32_t right;  // internal: the right child (the left one follows the node); leaf: -1
        int32_t leaf;   // leaf: its number in leafTris_/leafVerts_
    };
    int Build(uint32_t* order, uint32_t count, std::vector<float>& centres, int depth);
    void FitLeaf(Node& n) const;
    void FitLeafAxis(Node& n, int k) const;
    void Merge(size_t i);
    template <class Visit>
    void Walk(const float* lo, const float* hi, Visit&& visit) const;

    const int* idx_;
    const float* verts_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> leafTriStart_, leafTris_;    // per leaf, its triangles (CSR form)
    std::vector<uint32_t> leafVertStart_, leafVerts_;  // per leaf, the vertices they use
    uint32_t vertexCount_ = 0;
    std::vector<int32_t> refitted_;  // a Refit's inner nodes, parents before children
    btVector3 scaling_{1, 1, 1};
    static thread_local const ConvexBox* active_;
};

}  // namespace ct
