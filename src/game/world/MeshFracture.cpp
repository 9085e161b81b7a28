#include "game/world/MeshFracture.h"

#include <algorithm>

#include "game/world/DebrisBudget.h"
#include "platform/physics.h"
#include "platform/terrain.h"

namespace ct {

namespace {
// How far a fragment's centre starts above the ground at the least: more than half the thickness
// the physics gives a flat hull.
constexpr float GROUND_CLEARANCE = 0.05f;

// The height of the terrain surface under `p`, if a terrain lies under it.
bool GroundUnder(const std::vector<Terrain*>& terrains, Vec3 p, float& height) {
    for (Terrain* t : terrains) {
        const TerrainData* d = t->data();
        if (!d) continue;
        Vec3 corner = t->GetPosition(), size = d->size();
        if (p.x < corner.x || p.z < corner.z || p.x > corner.x + size.x || p.z > corner.z + size.z) continue;
        height = corner.y + t->SampleHeight(p);
        return true;
    }
    return false;
}
}  // namespace

void MeshFracture::Describe(Schema<MeshFracture>& s) {
    s.Field("waktuHancur", &MeshFracture::waktuHancur);
    s.Field("jumlahPecahan", &MeshFracture::jumlahPecahan);
    s.Field("kekuatanLedakan", &MeshFracture::kekuatanLedakan);
    s.Field("radiusLedakan", &MeshFracture::radiusLedakan);
    s.Field("upwardForce", &MeshFracture::upwardForce);
    s.Field("materialPecahan", &MeshFracture::materialPecahan);
    s.Field("hancurOtomatis", &MeshFracture::hancurOtomatis);
    s.Field("destroyAfterFracture", &MeshFracture::destroyAfterFracture);
    s.Field("waktuHapusPecahan", &MeshFracture::waktuHapusPecahan);
    s.Private("meshFilter", &MeshFracture::meshFilter);
    s.Private("meshRenderer", &MeshFracture::meshRenderer);
    s.Private("sudahHancur", &MeshFracture::sudahHancur);
    s.Operation("HancurSetelahWaktu", &MeshFracture::HancurSetelahWaktu);
    s.Operation("HancurkanMesh", &MeshFracture::HancurkanMesh);
    s.Operation("BuatPecahanMesh", &MeshFracture::BuatPecahanMesh);
    s.Operation("BuatPecahanDariTriangle", &MeshFracture::BuatPecahanDariTriangle);
    s.Operation("TerapkanLedakan", &MeshFracture::TerapkanLedakan);
    s.Operation("PaksaHancur", &MeshFracture::PaksaHancur);
}

void MeshFracture::Start() {
    meshFilter = GetComponent<MeshFilter>();
    meshRenderer = GetComponent<MeshRenderer>();
    if (hancurOtomatis) StartCoroutine(HancurSetelahWaktu());
}

Task MeshFracture::HancurSetelahWaktu() {
    co_await WaitForSeconds(waktuHancur);
    HancurkanMesh();
}

void MeshFracture::HancurkanMesh() {
    if (sudahHancur || !meshFilter) return;
    sudahHancur = true;
    if (meshRenderer) meshRenderer->SetEnabled(false);
    BuatPecahanMesh();
    if (destroyAfterFracture) world().Destroy(gameObject(), REMOVAL_DELAY);
}

void MeshFracture::BuatPecahanMesh() {
    std::shared_ptr<Mesh> mesh = meshFilter ? meshFilter->mesh() : nullptr;
    if (mesh) {
        std::vector<int> triangles(mesh->triangles.begin(), mesh->triangles.end());
        int triangleCount = static_cast<int>(triangles.size()) / 3;
        // The terrains are looked up once for all the fragments, not once each.
        std::vector<Terrain*> terrains = Terrain::activeTerrains(world());
        for (int k = 0; k < jumlahPecahan; ++k) {
            // Independent picks: one triangle may give several fragments; none gives no fragment.
            int t = triangleCount > 0 ? world().random.Range(0, triangleCount) : 0;
            MakeFragment(mesh->vertices, triangles, t * 3, terrains);
        }
    }
    TerapkanLedakan();
}

void MeshFracture::BuatPecahanDariTriangle(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, int triangleIndex) {
    MakeFragment(vertices, triangles, triangleIndex, Terrain::activeTerrains(world()));
}

void MeshFracture::MakeFragment(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, int triangleIndex,
                                const std::vector<Terrain*>& terrains) {
    if (triangleIndex < 0 || triangleIndex + 2 >= static_cast<int>(triangles.size())) return;
    auto vertex = [&](int at, Vec3& out) {
        int i = triangles[static_cast<size_t>(at)];
        if (i < 0 || i >= static_cast<int>(vertices.size())) return false;
        out = vertices[static_cast<size_t>(i)];
        return true;
    };
    Vec3 a, b, c;
    // An index past the vertex list makes no fragment rather than reading past the array.
    if (!vertex(triangleIndex, a) || !vertex(triangleIndex + 1, b) || !vertex(triangleIndex + 2, c)) return;
    Vec3 m = (a + b + c) / 3.0f;

    auto fragMesh = std::make_shared<Mesh>();
    fragMesh->name = "MeshPecahan";
    fragMesh->vertices = {a - m, b - m, c - m};
    fragMesh->triangles = {0, 1, 2};
    fragMesh->RecalculateNormals();
    fragMesh->RecalculateBounds();

    GameObject* frag = world().CreateGameObject("MeshPecahan");
    Vec3 at = transform().TransformPoint(m);
    // A triangle of the object's foot lies on the ground, or just under it: its fragment would
    // start with its middle under the surface.
    float ground = 0;
    if (GroundUnder(terrains, at, ground)) at.y = std::max(at.y, ground + GROUND_CLEARANCE);
    frag->transform.SetPositionAndRotation(at, transform().rotation());
    auto* filter = frag->AddComponent<MeshFilter>();
    auto* renderer = frag->AddComponent<MeshRenderer>();
    auto* collider = frag->AddComponent<MeshCollider>();
    auto* body = frag->AddComponent<Rigidbody>();
    filter->SetMesh(fragMesh);
    std::shared_ptr<Material> mat = materialPecahan;
    if (!mat && meshRenderer) mat = meshRenderer->sharedMaterial();
    renderer->SetSharedMaterial(mat);
    collider->SetConvex(true);
    // The collision shape is the triangle itself, thickened a little by the physics engine.
    collider->SetSharedMesh(fragMesh);
    // The object's own colliders stay a second longer; the fragments start inside them and would
    // be shot out of them (through the ground, as often as not).
    for (Collider* own : gameObject()->GetComponents<Collider>()) Physics::IgnoreCollision(*collider, *own);
    body->mass = FRAGMENT_MASS;
    body->drag = FRAGMENT_DAMPING;
    body->angularDrag = FRAGMENT_DAMPING;
    world().Destroy(frag, waktuHapusPecahan);
    DebrisBudget::Of(world()).Add(frag);
}

void MeshFracture::TerapkanLedakan() {
    Vec3 center = transform().position();
    for (Collider* col : Physics::OverlapSphere(world(), center, radiusLedakan)) {
        if (auto* rb = col->gameObject()->GetComponent<Rigidbody>())
            rb->AddExplosionForce(kekuatanLedakan, center, radiusLedakan, upwardForce, ForceMode::Force);
    }
}

void MeshFracture::PaksaHancur(float customWaktu) {
    if (customWaktu > 0) waktuHancur = customWaktu;
    HancurkanMesh();
}

CT_COMPONENT(MeshFracture)

}  // namespace ct
