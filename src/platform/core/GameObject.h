// Scene objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Object.h"
#include "Transform.h"

namespace ct {

class Component;
class Scene;

// Layer 2 is reserved for objects that ray casts ignore; the default ray-cast mask leaves it out.
constexpr int LAYER_DEFAULT = 0;
constexpr int IGNORE_RAYCAST_LAYER = 2;
constexpr int LAYER_UI = 5;
constexpr uint32_t DEFAULT_RAYCAST_LAYERS = ~(1u << IGNORE_RAYCAST_LAYER);
constexpr uint32_t ALL_LAYERS = ~0u;
// Name to number for the layers that scene files may name; -1 when unknown.
int LayerFromName(const std::string& name);

class GameObject : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    std::string name;
    Transform transform;

    const std::string& tag() const { return tag_; }
    void SetTag(const std::string& tag);
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer != layer_) ++layerChanges_;
        layer_ = layer;
    }
    // Layer changes made to any object so far: what a query remembers is stale once it moves.
    static uint64_t layerChanges() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor: "present" in the scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Switching runs OnEnable/OnDisable for every component whose presence changes, children too.
    void SetActive(bool active);

    Scene* scene() const { return scene_; }
    // For loaders building an object that is not yet in the scene: no hooks run.
    void SetActiveSelfUnbuilt(bool a) { activeSelf_ = a; }

    template <class T, class... A>
    T* AddComponent(A&&... args);
    Component* AddComponentByName(const std::string& type);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Named messages: every component of this object with an operation of that name, then (for
    // Broadcast) the same for all descendants. Inactive objects are skipped; no receiver is fine.
    void SendMessage(const std::string& operation);
    void BroadcastMessage(const std::string& operation);

private:
    friend class World;
    friend class Transform;
    Component* AttachComponent(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);

    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool awakeDone_ = false;
    Scene* scene_ = nullptr;
    size_t tagSlot_ = 0;
    size_t objectSlot_ = 0;  // where the world keeps it among its objects
};

}  // namespace ct
