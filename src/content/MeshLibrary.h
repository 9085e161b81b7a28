// The town's models, built from MeshBuilder parts. Units are metres; Y up, Z forward. Building
// parts stand on their pivot (bottom centre) and face ±Z; vehicles and munitions point their nose
// along +Z; the target marker lies in its XY plane, as a marker spawned turned 90° about X lies
// flat on the ground. Texture coordinates match the generated textures named in each comment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/mesh.h"

namespace ct::content {

struct GeneratedMesh {
    std::string name;  // meshes/<name>.json
    std::shared_ptr<Mesh> mesh;
    std::string texture;  // the generated texture it is mapped for
};

class MeshLibrary {
public:
    explicit MeshLibrary(uint64_t seed) : seed_(seed) {}
    std::vector<GeneratedMesh> All() const;

    // The mesh file form read by Mesh::LoadAsset: flat "vertices", "normals", "uv", "triangles".
    static nlohmann::json ToJson(const Mesh& m);

private:
    uint64_t seed_;
};

}  // namespace ct::content
