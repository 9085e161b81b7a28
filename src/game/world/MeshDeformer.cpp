#include "MeshDeformer.h"

#include <algorithm>

#include "platform/physics.h"

namespace ct {

void MeshDeformer::Awake() {
    // Both are required companions: adding the deformer adds what is missing.
    if (!GetComponent<MeshFilter>()) gameObject()->AddComponent<MeshFilter>();
    if (!GetComponent<MeshCollider>()) gameObject()->AddComponent<MeshCollider>();
}

void MeshDeformer::Start() {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter) return;
    deformingMesh = filter->mesh();
    originalVertices = deformingMesh->vertices;
    displacedVertices.assign(originalVertices.begin(), originalVertices.end());
    BuildBlocks();
    ready_ = true;
}

void MeshDeformer::Refresh() {
    deformingMesh->vertices = displacedVertices;
    deformingMesh->RecalculateNormals();
    deformingMesh->RecalculateBounds();
}

void MeshDeformer::MakeCrater(Vec3 position, float radius, float depth) {
    if (!ready_ || !deformingMesh) return;
    Vec3 p = transform().InverseTransformPoint(position);
    FindWithin(p, radius);
    for (size_t k = 0; k < movedCount_; ++k) {
        Vec3& v = displacedVertices[moved_[k]];
        v.y -= depth * (1 - distance_[k] / radius);
        // A vertex only goes down (or up, for a negative depth): its block's box grows to follow it.
        Block& b = blocks_[moved_[k] / BLOCK];
        b.lo.y = std::min(b.lo.y, v.y);
        b.hi.y = std::max(b.hi.y, v.y);
    }
    Mesh& m = *deformingMesh;
    if (m.vertices.size() != displacedVertices.size()) {
        Refresh();
    } else if (movedCount_ > 0) {
        // Only what the dent moved travels on: those vertices, the normals around them, and the
        // changed vertices for the uploads and the collider to look at.
        m.MoveVertices(moved_.data(), movedCount_, displacedVertices);
    } else {
        m.MarkVerticesChanged(0, 0);  // a dent that moved nothing still counts as a refresh
    }
    if (auto* mc = GetComponent<MeshCollider>()) {
        mc->sharedMesh = nullptr;
        mc->SetSharedMesh(deformingMesh);
    }
}

void MeshDeformer::BuildBlocks() {
    size_t n = displacedVertices.size();
    blocks_.assign((n + BLOCK - 1) / BLOCK, Block{});
    for (size_t b = 0; b < blocks_.size(); ++b) {
        Vec3 lo = displacedVertices[b * BLOCK], hi = lo;
        for (size_t i = b * BLOCK + 1; i < std::min(n, (b + 1) * BLOCK); ++i) {
            lo = Vec3::Min(lo, displacedVertices[i]);
            hi = Vec3::Max(hi, displacedVertices[i]);
        }
        blocks_[b] = {lo, hi};
    }
    blocksFor_ = n;
    moved_.resize(n);
    distance_.resize(n);
}

// The vertices within `radius` of `p`, as PointsWithin gives them, measuring only the blocks whose
// box comes within reach: a dent touches a small part of a large mesh.
void MeshDeformer::FindWithin(Vec3 p, float radius) {
    if (blocksFor_ != displacedVertices.size()) BuildBlocks();
    movedCount_ = 0;
    // A little over the radius, so that rounding never turns away a block the exact test needs.
    const float reach = radius * radius * 1.001f + 1e-12f;
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const Block& k = blocks_[b];
        Vec3 d = Vec3::Max(Vec3::Max(k.lo - p, p - k.hi), Vec3{});
        if (d.SqrMagnitude() > reach) continue;
        movedCount_ += PointsWithin(displacedVertices.data(), displacedVertices.size(), b * BLOCK, (b + 1) * BLOCK, p, radius,
                                    moved_.data() + movedCount_, distance_.data() + movedCount_);
    }
}

void MeshDeformer::ResetMesh() {
    if (!ready_ || !deformingMesh) return;
    displacedVertices.assign(originalVertices.begin(), originalVertices.end());
    BuildBlocks();
    Refresh();
    if (auto* mc = GetComponent<MeshCollider>()) mc->SetSharedMesh(deformingMesh);
}

void MeshDeformer::Describe(Schema<MeshDeformer>& s) {
    s.Operation("MakeCrater", &MeshDeformer::MakeCrater);
    s.Operation("ResetMesh", &MeshDeformer::ResetMesh);
}

CT_COMPONENT(MeshDeformer)

}  // namespace ct
