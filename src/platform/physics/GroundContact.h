// Contacts between boxes or convex hulls and the terrain's height field, without a convex-triangle
// test per cell.
//
// Bullet meets a convex body and a height field by running GJK against every triangle under the
// body's box: a wall panel lying on ground with cells half a metre wide costs a hundred of them a
// step, and after a big blast a few hundred panels and shards lie about at once. The ground is a
// height over a grid, so the contacts follow from two cheap looks instead: each corner of the body
// against the surface under it, and each grid point under the body against the body's faces.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace ct {

// A convex hull that also knows its distinct corners and its face planes (in the shape's own
// frame, margin not included), so that the ground can test its corners and which grid points lie
// inside it. Hulls of more corners than the plane search is worth keep only their corners.
ATTRIBUTE_ALIGNED16(class) FacetedHullShape : public btConvexHullShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();
    FacetedHullShape(const btScalar* points, int count, int stride) : btConvexHullShape(points, count, stride) {}
    // Call after the points are final (optimised, scaled).
    void FindFacets();
    const std::vector<btVector3>& corners() const { return corners_; }
    // Unit outward normal in xyz, distance from the origin in w.
    const std::vector<btVector4>& planes() const { return planes_; }

private:
    std::vector<btVector3> corners_;
    std::vector<btVector4> planes_;
};

// Keeps the first of points that coincide, in order: a mesh repeats each corner once per face.
void DropRepeatedPoints(std::vector<btVector3>& pts);

// Whether the ground contact below handles this shape (a box or a FacetedHullShape).
bool MeetsGroundByCorners(const btCollisionShape* shape);

// Puts the ground contact in place of Bullet's for boxes and FacetedHullShapes against height fields
// that belong to a terrain of the physics service; every other pair keeps Bullet's algorithm. The
// dispatcher uses what `keep` holds until it is destroyed.
void InstallGroundContacts(btCollisionDispatcher& dispatcher, std::vector<std::unique_ptr<btCollisionAlgorithmCreateFunc>>& keep);

}  // namespace ct
