#pragma once

#include <memory>
#include <vector>

#include "platform/core.h"
#include "platform/mesh.h"

namespace ct {

// Dents the object's own copy of its mesh downwards around an impact point and rebuilds its
// collision shape to match; can put the first-frame shape back.
class MeshDeformer : public Component {
public:
    std::shared_ptr<Mesh> deformingMesh;
    std::vector<Vec3> originalVertices;
    std::vector<Vec3> displacedVertices;

    void Awake() override;
    void Start() override;
    void MakeCrater(Vec3 position, float radius, float depth);
    void ResetMesh();
    static void Describe(Schema<MeshDeformer>& s);

private:
    void Refresh();
    void BuildBlocks();
    void FindWithin(Vec3 p, float radius);
    bool ready_ = false;
    // The box of each run of BLOCK vertices of displacedVertices, kept by the dents (and rebuilt
    // when the list changes length), so that a dent measures only the runs it can reach. Code that
    // rewrites displacedVertices in place goes through ResetMesh.
    static constexpr size_t BLOCK = 32;
    struct Block {
        Vec3 lo, hi;
    };
    std::vector<Block> blocks_;
    size_t blocksFor_ = 0;
    // The vertices the last dent moved, in order, and their distances from its centre: the first
    // movedCount_ of each, which have room for every vertex.
    std::vector<uint32_t> moved_;
    std::vector<float> distance_;
    size_t movedCount_ = 0;
};

}  // namespace ct
