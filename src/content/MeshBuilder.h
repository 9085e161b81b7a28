// Builds low-poly models out of boxes, quads, lathes and extrusions with flat-shaded faces.
// Every face is given its outward normal; triangles are wound so that cross(b - a, c - a) points
// the same way, as the engine's built-in shapes are. A placement (offset, rotation, scale) applies
// to everything added until it is changed, so parts can be written in their own frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Atlas.h"
#include "platform/mesh.h"

namespace ct::content {

// How a face's texture coordinates are found.
struct UvMap {
    enum Kind { Planar, Rect } kind = Planar;
    // Planar: world units per texture repeat, projected along the face's dominant axis.
    float unitsPerRepeat = 1;
    // Rect: the whole face stretched over this area of an atlas.
    AtlasRect rect{0, 0, 1, 1};
    static UvMap World(float unitsPerRepeat) { return {Planar, unitsPerRepeat, {0, 0, 1, 1}}; }
    static UvMap Area(AtlasRect r) { return {Rect, 1, r}; }
};

class MeshBuilder {
public:
    void SetPlacement(Vec3 offset, Quat rotation = Quat::Identity(), Vec3 scale = Vec3::One());
    void ResetPlacement() { SetPlacement({}, Quat::Identity(), Vec3::One()); }

    // A planar polygon (convex, points in order) facing `normal` (local frame).
    void AddPolygon(const std::vector<Vec3>& points, Vec3 normal, const UvMap& uv);
    // A polygon with explicit texture coordinates per point.
    void AddPolygonUv(const std::vector<Vec3>& points, const std::vector<Vec2>& uvs, Vec3 normal);
    void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, const UvMap& uv) { AddPolygon({a, b, c, d}, normal, uv); }
    // An axis-aligned box (in the current frame) from its centre and size. `faces` leaves out
    // faces by bit: 1 +x, 2 -x, 4 +y, 8 -y, 16 +z, 32 -z.
    void AddBox(Vec3 center, Vec3 size, const UvMap& uv, int skipFaces = 0);
    // A box whose six faces each take their own atlas area (+x, -x, +y, -y, +z, -z).
    void AddBoxAreas(Vec3 center, Vec3 size, const AtlasRect areas[6]);
    // A surface of revolution around the local Y axis from (radius, y) profile points, bottom to
    // top; flat caps where the profile starts or ends off the axis (if `caps`). `smooth` shares
    // normals around the ring (round bodies), otherwise each segment is flat.
    void AddLathe(const std::vector<Vec2>& profile, int segments, const AtlasRect& side, bool caps,
                  const AtlasRect& cap, bool smooth = true);
    // A prism: a planar outline in the XY plane extruded along Z from z0 to z1.
    void AddExtrusion(const std::vector<Vec2>& outline, float z0, float z1, const UvMap& sides, const UvMap& ends);
    // A lumpy ball: an icosphere subdivided `detail` times, each vertex pushed out by noise.
    void AddBlob(Vec3 center, Vec3 radii, int detail, float lumpiness, uint64_t seed, const UvMap& uv);
    // A flat ring in the XZ plane facing up (and down, if `twoSided`), u around, v from the
    // inner to the outer edge.
    void AddRing(float inner, float outer, int segments, float y, bool twoSided);

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    std::shared_ptr<Mesh> Build(const std::string& name) const;

private:
    uint32_t AddVertex(Vec3 localPos, Vec3 localNormal, Vec2 uv);
    Vec3 ToWorld(Vec3 p) const;
    Vec3 NormalToWorld(Vec3 n) const;
    Vec2 PlanarUv(Vec3 worldPos, Vec3 worldNormal, float units) const;
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);

    Vec3 offset_{};
    Quat rotation_ = Quat::Identity();
    Vec3 scale_ = Vec3::One();
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec2> uv_;
    std::vector<uint32_t> triangles_;
};

}  // namespace ct::content
