/*
 * Holds the material slots of a renderer and works out its world box. Reading material() or
 * materials() replaces the shared materials with private copies once, tracked by ownMaterials_, so
 * that later edits touch this renderer alone; SetSharedMaterial clears the flag and SetMaterial
 * sets it. A mesh renderer takes its box from its mesh and falls back to a point at its transform.
 */
#include "platform/render.h"

namespace ct {

namespace {
std::shared_ptr<Material> DefaultMaterialFor(const Renderer& r) {
    auto m = std::make_shared<Material>(dynamic_cast<const ParticleSystem*>(&r) ? "Particles" : "Standard");
    m->name = "Default";
    return m;
}
}  // namespace

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials[0] = std::move(m);
    ownMaterials_ = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (!ownMaterials_) {
        if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
        for (auto& m : sharedMaterials) {
            auto copy = m ? std::make_shared<Material>(*m) : DefaultMaterialFor(*this);
            // A material named "Red" is copied as "Red (Instance)"; an empty slot keeps the
            // default's own name.
            if (m) copy->name = m->name + " (Instance)";
            m = std::move(copy);
        }
        ownMaterials_ = true;
    }
    return sharedMaterials[0];
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials[0] = std::move(m);
    ownMaterials_ = true;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    material();
    return sharedMaterials;
}

Bounds Renderer::bounds() const { return Bounds{transform().position(), {}}; }

void Renderer::Describe(Schema<Renderer>& s) {
    s.Field("sharedMaterials", &Renderer::sharedMaterials);
    s.Field("castShadows", &Renderer::castShadows);
    s.Field("receiveShadows", &Renderer::receiveShadows);
}

Bounds MeshRenderer::bounds() const {
    auto* mf = GetComponent<MeshFilter>();
    if (!mf || !mf->sharedMesh) return Renderer::bounds();
    const Bounds& b = mf->sharedMesh->bounds;
    Mat4 m = transform().localToWorldMatrix();
    Bounds r{m.MultiplyPoint3x4(b.center), {}};
    // Bits 0, 1 and 2 of i pick the sign on x, y and z, so 5 gives (+x, -y, +z). Once rotated, the
    // box may reach furthest at any corner.
    for (int i = 0; i < 8; ++i) {
        Vec3 c = b.center + Vec3{(i & 1) ? b.extents.x : -b.extents.x, (i & 2) ? b.extents.y : -b.extents.y,
                                 (i & 4) ? b.extents.z : -b.extents.z};
        r.Encapsulate(m.MultiplyPoint3x4(c));
    }
    return r;
}

void MeshRenderer::Describe(Schema<MeshRenderer>& s) { s.Inherit<Renderer>(); }

CT_COMPONENT(MeshRenderer)

}  // namespace ct
