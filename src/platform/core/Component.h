// Base of every script component and of the platform's own components.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "GameObject.h"
#include "Log.h"
#include "Object.h"
#include "Task.h"

namespace ct {

class Collider;
struct Collision;
struct TypeInfo;

// Hooks run on the frame thread in the order of the world's frame (see World.h). They may create
// and destroy objects freely: removals happen at the end of the frame, and handles are checked
// again before each hook. An exception escaping a hook is logged as an error and the frame goes on.
class Component : public Object {
public:
    // The per-frame and contact hooks a class defines. The world walks one list per hook of the
    // components that define it, so the thousands of colliders, renderers and meshes that define
    // none cost nothing per frame; physics skips pairs of still objects that nobody listens to.
    enum Hooks : uint8_t {
        HOOK_FIXED_UPDATE = 1, HOOK_UPDATE = 2, HOOK_LATE_UPDATE = 4, HOOK_COLLISION_ENTER = 8, HOOK_TRIGGER_ENTER = 16,
        HOOK_ALL = 31
    };
    uint8_t hooks() const { return hooks_; }
    template <class T>
    static constexpr uint8_t HooksOf();

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const { return gameObject_->transform; }
    const std::string& tag() const { return gameObject_->tag(); }
    bool CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object present in the scene: the state in which hooks run.
    bool isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

    // The registered type (name, fields, operations); null for a type that was never registered.
    const TypeInfo* typeInfo() const { return typeInfo_; }
    const std::string& typeName() const;

    template <class T>
    T* GetComponent() const { return gameObject_->GetComponent<T>(); }

    // --- hooks -----------------------------------------------------------------------------
    // Once, when the object is first present (or at once for a component added to a present one).
    virtual void Awake() {}
    // Each time the component becomes active and enabled.
    virtual void OnEnable() {}
    // Once, at the start of the first frame in which the component is active and enabled.
    virtual void Start() {}
    // Each physics step (0.02 s of game time), before the physics engine steps.
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // After the physics step; contact points are in world space.
    virtual void OnCollisionEnter(const Collision&) {}
    // A trigger collider of this object began to overlap `other`, or this object entered one.
    virtual void OnTriggerEnter(Collider&) {}
    // One of its described fields was set by name (the `set` script action, an inspector), so a
    // component can show the new value at once. Not called for loads and template copies.
    virtual void OnValidate() {}
    // A direct child was added, removed, re-parented or destroyed.
    virtual void OnTransformChildrenChanged() {}
    virtual void OnDisable() {}
    // Before removal (at the end of the frame of Destroy), children's components first.
    virtual void OnDestroy() {}

    // --- helpers that scripts use ------------------------------------------------------------
    Coroutine StartCoroutine(Task task);
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();
    // Calls this component's operation `name` after `delay` seconds of game time; dropped if the
    // component is gone by then.
    void Invoke(const std::string& name, float delay);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    Log& log() const;

private:
    friend class World;
    friend class GameObject;
    friend void SetHooks(Component& c, uint8_t hooks) { c.hooks_ = hooks; }
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable did not yet
    uint8_t hooks_ = HOOK_ALL;    // a component of unknown class is asked every frame
};

// A class defines a hook when taking the hook's address through it does not give Component's own.
// A hook redeclared out of reach (private) cannot be compared and counts as defined.
template <class T>
constexpr uint8_t Component::HooksOf() {
    uint8_t m = 0;
    if constexpr (requires { &T::FixedUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= HOOK_FIXED_UPDATE;
    } else {
        m |= HOOK_FIXED_UPDATE;
    }
    if constexpr (requires { &T::Update; }) {
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= HOOK_UPDATE;
    } else {
        m |= HOOK_UPDATE;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= HOOK_LATE_UPDATE;
    } else {
        m |= HOOK_LATE_UPDATE;
    }
    if constexpr (requires { &T::OnCollisionEnter; }) {
        if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
            m |= HOOK_COLLISION_ENTER;
    } else {
        m |= HOOK_COLLISION_ENTER;
    }
    if constexpr (requires { &T::OnTriggerEnter; }) {
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>) m |= HOOK_TRIGGER_ENTER;
    } else {
        m |= HOOK_TRIGGER_ENTER;
    }
    return m;
}

}  // namespace ct
