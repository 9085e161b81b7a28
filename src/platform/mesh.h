// Meshes: vertex data shared by renderers and mesh colliders, and an object's mesh holder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace ct {

struct Bounds {
    Vec3 center{};
    Vec3 extents{};
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    bool Contains(Vec3 p) const {
        Vec3 a = min(), b = max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    void Encapsulate(Vec3 p) {
        Vec3 a = Vec3::Min(min(), p), b = Vec3::Max(max(), p);
        center = (a + b) * 0.5f;
        extents = (b - a) * 0.5f;
    }
};

// Vertex positions, normals, texture coordinates and colours in the object's local space, and
// triangles as index triples. Whoever changes the arrays calls MarkChanged() (the Recalculate*
// operations do), so that uploads and collider rebuilds notice. Code that only moved some
// vertices, keeping the triangles, may call MarkVerticesChanged(first, count) instead: uploads and
// colliders that saw the version just before then look at that range only.
class Mesh : public Asset {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<uint32_t> triangles;
    Bounds bounds;
    // Coarser versions of the same shape, finest first, drawn instead of it far away. Files list
    // them under "lods" in the same form as the mesh itself.
    std::vector<std::shared_ptr<Mesh>> lods;

    void RecalculateNormals();
    // markChanged false: for code that marks its own change (MarkVerticesChanged).
    void RecalculateBounds(bool markChanged = true);
    void MarkChanged() {
        ++version_;
        topologyVersion_ = version_;
    }
    void MarkVerticesChanged(uint32_t first, uint32_t count) {
        ++version_;
        lastChange_ = {version_, first, count};
    }
    uint64_t version() const { return version_; }
    // Changes when anything but vertex positions and normals may have changed (MarkChanged).
    uint64_t topologyVersion() const { return topologyVersion_; }
    // The vertices that version `seen` + 1 moved: all of them unless that step was a
    // MarkVerticesChanged.
    void ChangedSince(uint64_t seen, uint32_t& first, uint32_t& count) const {
        if (lastChange_.version == version_ && seen + 1 == version_) {
            first = lastChange_.first;
            count = lastChange_.count;
        } else {
            first = 0;
            count = static_cast<uint32_t>(vertices.size());
        }
    }
    // Moves the listed vertices (ascending, no repeats) to from[i] and brings the normals around
    // them and the bounds up to date as RecalculateNormals and RecalculateBounds would, then marks
    // the change: for a dent, which moves a few vertices of many, at a cost that follows what moved.
    // Uploads see the range of vertices whose position or normal changed (ChangedSince), colliders
    // the moved vertices themselves (MovedSince).
    void MoveVertices(const uint32_t* which, size_t count, const std::vector<Vec3>& from);
    void MoveVertices(const std::vector<uint32_t>& which, const std::vector<Vec3>& from) { MoveVertices(which.data(), which.size(), from); }
    // The vertices that version `seen` + 1 moved, when that step was a MoveVertices; otherwise null.
    const std::vector<uint32_t>* MovedSince(uint64_t seen) const {
        return lastChange_.version == version_ && seen + 1 == version_ && movedVersion_ == version_ ? &moved_ : nullptr;
    }
    int vertexCount() const { return static_cast<int>(vertices.size()); }
    std::shared_ptr<Mesh> Clone() const;

    // "builtin:cube", "builtin:sphere", "builtin:plane", "builtin:quad", "builtin:cylinder",
    // "builtin:capsule", or a mesh file (JSON: vertices, triangles, uv, normals) under assets/.
    static std::shared_ptr<Mesh> LoadAsset(World& w, const std::string& path);
    static std::shared_ptr<Mesh> Cube(Vec3 size = {1, 1, 1});
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12);
    static std::shared_ptr<Mesh> Plane(float size = 10, int cells = 10);
    static std::shared_ptr<Mesh> Quad(float size = 1);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 16);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 16);

private:
    uint64_t version_ = 1;
    uint64_t topologyVersion_ = 1;
    struct Change {
        uint64_t version = 0;
        uint32_t first = 0, count = 0;
    } lastChange_;
    // What a dent needs of the triangles, built on demand for each topology (CSR lists):
    // - the valid triangles grouped by their lowest corner, the owner that refreshes them when
    //   it moved (ownStart_, ownTris_: corners, three per triangle);
    // - each vertex's triangles by their place in that grouping, in the order of `triangles`,
    //   so that sums come out as RecalculateNormals adds them (starStart_, starTris_);
    // - each vertex's neighbours, which are the rim of a dent that moved it but not them
    //   (nearStart_, near_).
    std::vector<uint32_t> ownStart_, ownTris_, starStart_, starTris_, nearStart_, near_;
    uint64_t starTopology_ = 0;
    std::vector<uint32_t> mark_, rim_, listed_;
    uint32_t markRound_ = 0;
    std::vector<uint8_t> moving_;  // per vertex, the moveStamp_ of the last MoveVertices that moved it
    uint8_t moveStamp_ = 0;
    void BuildStar();
    // Each grouped triangle's area-weighted normal as of version faceVersion_, so that a dent
    // recomputes only the triangles it touched.
    // x, y, z and a zero lane: a dent's sums add each with one four-lane load.
    typedef float Lanes4 __attribute__((vector_size(16)));
    std::vector<Lanes4> faceNormals_;
    uint64_t faceVersion_ = 0;
    std::vector<uint32_t> moved_;
    uint64_t movedVersion_ = 0;
    uint64_t boundsVersion_ = 0;  // the version at which `bounds` was last made exact
    // The box's corners as measured (centre and extents do not give them back exactly), and how
    // many vertices lie on each side, as of version sidesVersion_.
    float boundsLo_[3] = {}, boundsHi_[3] = {};
    int onLo_[3] = {}, onHi_[3] = {};
    uint64_t sidesVersion_ = 0;
    void MeasureBounds();
    void MoveSide(int axis, float from, float to);
    void CountSides();
    void SetBoundsFromSides();
    bool BoundsAreSides() const;
};

// The points nearer than `radius` to `centre`, by index (ascending), with their distances as
// Vec3::Distance gives them: the scan a dent starts with, four points at a time.
void PointsWithin(const std::vector<Vec3>& points, Vec3 centre, float radius, std::vector<uint32_t>& which, std::vector<float>& distance);
// The same over points[first, last) of `count` points, written to which[] and distance[] (room for
// last - first each): how many.
size_t PointsWithin(const Vec3* points, size_t count, size_t first, size_t last, Vec3 centre, float radius, uint32_t* which, float* distance);

// The mesh an object draws and collides with. `sharedMesh` may be shared by many objects;
// mesh() makes this object its own copy on first access and from then on returns that copy, so
// editing it never touches the others.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> m) { sharedMesh = std::move(m); ownCopy_ = false; }
    bool hasOwnCopy() const { return ownCopy_; }
    static void Describe(Schema<MeshFilter>& s);

private:
    bool ownCopy_ = false;
};

}  // namespace ct
