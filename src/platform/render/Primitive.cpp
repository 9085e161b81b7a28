/*
 * Builds the ready-made shapes: CreatePrimitive makes an object and gives it a mesh, a material
 * and a collider chosen by shape. Meshes and the material are made at first use and then taken
 * from a per-world cache. The numeric value of PrimitiveType serves as index to both the cached
 * meshes and the names, so the enum, the names and the array size have to agree.
 */
#include "../primitive.h"

#include "../physics.h"
#include "../render.h"

namespace ct {

namespace {

// One mesh per shape and one default material per world, shared by every primitive.
struct PrimitiveCache : Service {
    static std::unique_ptr<PrimitiveCache> CreateService(World&) { return std::make_unique<PrimitiveCache>(); }
    std::shared_ptr<Mesh> meshes[6];
    std::shared_ptr<Material> material;
};

std::shared_ptr<Mesh> MakeMesh(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Sphere: return Mesh::Sphere();
        case PrimitiveType::Capsule: return Mesh::Capsule();
        case PrimitiveType::Cylinder: return Mesh::Cylinder();
        case PrimitiveType::Cube: return Mesh::Cube();
        case PrimitiveType::Plane: return Mesh::Plane();
        case PrimitiveType::Quad: return Mesh::Quad();
    }
    return Mesh::Cube();
}

}  // namespace

GameObject* CreatePrimitive(World& w, PrimitiveType type) {
    auto& cache = w.GetService<PrimitiveCache>();
    size_t i = static_cast<size_t>(type);
    // An unknown value becomes a cube before it is used as an index.
    if (i >= 6) i = static_cast<size_t>(PrimitiveType::Cube);
    if (!cache.meshes[i]) cache.meshes[i] = MakeMesh(static_cast<PrimitiveType>(i));
    if (!cache.material) cache.material = Material::LoadAsset(w, "builtin:default");

    GameObject* go = w.CreateGameObject(EnumNames(PrimitiveType{})[i]);
    go->AddComponent<MeshFilter>()->SetMesh(cache.meshes[i]);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(cache.material);
    switch (static_cast<PrimitiveType>(i)) {
        case PrimitiveType::Cube: go->AddComponent<BoxCollider>(); break;
        case PrimitiveType::Sphere: go->AddComponent<SphereCollider>(); break;
        // A cylinder also collides as a capsule, so to the physics its ends are round.
        case PrimitiveType::Capsule:
        case PrimitiveType::Cylinder: go->AddComponent<CapsuleCollider>(); break;
        case PrimitiveType::Plane:
        case PrimitiveType::Quad: go->AddComponent<MeshCollider>(); break;
    }
    return go;
}

}  // namespace ct
