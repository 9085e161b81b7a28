/*
 * Finds and filters the objects that the customisation components may repaint, working on lists
 * owned by the callers. Build starts a list, Refresh keeps it current without reordering the
 * survivors, and FirstUsable then picks from it. The two texture functions share one property
 * test, so reading and writing reach the same slot.
 */
#include "ColorTargets.h"

#include <algorithm>

#include "platform/render.h"

namespace ct {

namespace ColorTargets {

void Build(World& w, std::vector<Ref<GameObject>>& list) {
    list.clear();
    for (GameObject* go : w.FindGameObjectsWithTag(TAG)) list.emplace_back(go);
}

void Refresh(World& w, std::vector<Ref<GameObject>>& list) {
    // Dead entries go first; hidden objects stay, since Alive ignores activity.
    std::erase_if(list, [](const Ref<GameObject>& r) { return Alive(r) == nullptr; });
    for (GameObject* go : w.FindGameObjectsWithTag(TAG))
        if (!Contains(list, go)) list.emplace_back(go);
}

bool Contains(const std::vector<Ref<GameObject>>& list, const GameObject* go) {
    return go && std::any_of(list.begin(), list.end(), [go](const Ref<GameObject>& r) { return r.get() == go; });
}

GameObject* Alive(const Ref<GameObject>& r) {
    GameObject* go = r.get();
    // An object being destroyed can still be reached through its reference, so it is ruled out
    // explicitly.
    return go && !go->IsDestroying() ? go : nullptr;
}

Ref<GameObject> FirstUsable(const std::vector<Ref<GameObject>>& list) {
    for (const Ref<GameObject>& r : list)
        if (IsUsable(r.get())) return r;
    return {};
}

bool IsUsable(const GameObject* go) {
    if (!go || go->IsDestroying() || !go->activeInHierarchy()) return false;
    auto* r = go->GetComponent<Renderer>();
    return r && r->sharedMaterial() != nullptr;
}

}  // namespace ColorTargets

std::shared_ptr<Texture2D> GetTextureByRule(const Material& m, const std::string& property) {
    return m.HasProperty(property) ? m.GetTexture(property) : m.mainTexture();
}

void SetTextureByRule(Material& m, const std::string& property, std::shared_ptr<Texture2D> t) {
    if (m.HasProperty(property)) m.SetTexture(property, std::move(t));
    else m.SetMainTexture(std::move(t));
}

}  // namespace ct
