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
// operations do), so that uploads and collider rebuilds notice.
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
    void RecalculateBounds();
    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }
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
};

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
