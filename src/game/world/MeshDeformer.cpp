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
    PointsWithin(displacedVertices, p, radius, moved_, distance_);
    for (size_t k = 0; k < moved_.size(); ++k) displacedVertices[moved_[k]].y -= depth * (1 - distance_[k] / radius);
    Mesh& m = *deformingMesh;
    if (m.vertices.size() != displacedVertices.size()) {
        Refresh();
    } else if (!moved_.empty()) {
        // Only what the dent moved travels on: those vertices, the normals around them, and the
        // changed vertices for the uploads and the collider to look at.
        m.MoveVertices(moved_, displacedVertices);
    } else {
        m.MarkVerticesChanged(0, 0);  // a dent that moved nothing still counts as a refresh
    }
    if (auto* mc = GetComponent<MeshCollider>()) {
        mc->sharedMesh = nullptr;
        mc->SetSharedMesh(deformingMesh);
    }
}

void MeshDeformer::ResetMesh() {
    if (!ready_ || !deformingMesh) return;
    displacedVertices.assign(originalVertices.begin(), originalVertices.end());
    Refresh();
    if (auto* mc = GetComponent<MeshCollider>()) mc->SetSharedMesh(deformingMesh);
}

void MeshDeformer::Describe(Schema<MeshDeformer>& s) {
    s.Operation("MakeCrater", &MeshDeformer::MakeCrater);
    s.Operation("ResetMesh", &MeshDeformer::ResetMesh);
}

CT_COMPONENT(MeshDeformer)

}  // namespace ct
