// Breaks its object into loose one-triangle fragments: jumlahPecahan of its triangles, picked at
// random, become "MeshPecahan" objects with a rigid body and a thin convex hull of their
// triangle, so they tumble and come to rest on the ground. The object is hidden, nearby bodies
// are pushed away, and the object is removed a second later. Runs waktuHancur seconds after the
// first frame (hancurOtomatis) or when PaksaHancur is called.
#pragma once

#include <memory>
#include <vector>

#include "platform/core.h"
#include "platform/mesh.h"
#include "platform/render.h"

namespace ct {

class MeshFracture : public Component {
public:
    static constexpr float FRAGMENT_MASS = 0.1f;
    static constexpr float FRAGMENT_DAMPING = 0.5f;
    static constexpr float REMOVAL_DELAY = 1;

    float waktuHancur = 3;          // seconds from the first frame to the fracture
    int jumlahPecahan = 5;          // fragments made
    float kekuatanLedakan = 100;    // explosion strength after the fracture
    float radiusLedakan = 2;
    float upwardForce = 0.5f;
    std::shared_ptr<Material> materialPecahan;  // none: the object's own material
    bool hancurOtomatis = true;
    bool destroyAfterFracture = true;
    float waktuHapusPecahan = 5;    // lifetime of each fragment

    void Start() override;
    Task HancurSetelahWaktu();
    void HancurkanMesh();
    void BuatPecahanMesh();
    void BuatPecahanDariTriangle(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, int triangleIndex);
    void TerapkanLedakan();
    void PaksaHancur(float customWaktu);

    bool fractured() const { return sudahHancur; }

    static void Describe(Schema<MeshFracture>& s);

private:
    Ref<MeshFilter> meshFilter;
    Ref<MeshRenderer> meshRenderer;
    bool sudahHancur = false;
    // BuatPecahanDariTriangle with the terrains under the fragment given.
    void MakeFragment(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, int triangleIndex,
                      const std::vector<class Terrain*>& terrains);
};

}  // namespace ct
