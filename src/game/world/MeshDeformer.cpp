#include "MeshDeformer.h"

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
    for (Vec3& v : displacedVertices) {
        float d = Vec3::Distance(p, v);
        if (d < radius) v.y -= depth * (1 - d / radius);
    }
    Refresh();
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
