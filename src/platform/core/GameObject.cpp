/*
 * Keeps an object's tag, active state and component list, and tells the world of each change. The
 * effective active state is cached per object and pushed down the hierarchy, and messages rely on
 * that cache to skip inactive objects. Adding a component by name or type ends in AttachComponent,
 * which takes ownership and registers it.
 */
#include "GameObject.h"

#include "Schema.h"
#include "World.h"

namespace ct {

int LayerFromName(const std::string& n) {
    static const char* names[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    // The empty slot keeps later indices in place: "Water" gives 4, while an empty name gives -1.
    for (int i = 0; i < 6; ++i)
        if (n == names[i] && *names[i]) return i;
    return -1;
}

GameObject::GameObject(std::string n) : name(std::move(n)), transform(this) {}
GameObject::~GameObject() = default;

void GameObject::SetTag(const std::string& tag) {
    if (tag == tag_) return;
    std::string old = tag_;
    tag_ = tag;
    if (world_) world_->OnTagChanged(this, old);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform.parent();
    UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive && scene_ && scene_->kind_ != 2;
    // Children depend on this object only through the cached value, so an unchanged value ends the
    // walk here. An object without a scene also stops here while inactive, before world_ is used.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Moves of the parents while this was off did not reach it (Transform::MarkChanged): whoever
    // mirrors it takes its place anew. Each child that comes on with it does the same below.
    if (now) transform.MarkSelfChanged();
    world_->OnActiveChanged(this, now);
    // A copy, so the loop survives changes to the child list made while children switch.
    auto children = transform.children();
    for (Transform* c : children) c->gameObject()->UpdateActiveInHierarchy(activeInHierarchy_);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    // AddComponentOfType has already set the type; other callers get it looked up from the dynamic
    // class, before the world sees the component.
    if (!raw->typeInfo_) raw->typeInfo_ = TypeRegistry::Get().Find(std::type_index(typeid(*raw)));
    components_.push_back(std::move(c));
    world_->Register(raw);
    world_->OnComponentAdded(raw);
    return raw;
}

Component* GameObject::AddComponentByName(const std::string& type) {
    const TypeInfo* info = TypeRegistry::Get().Find(type);
    if (!info || !info->create) return nullptr;
    return AddComponentOfType(*info);
}

Component* GameObject::AddComponentOfType(const TypeInfo& type) {
    auto c = type.create();
    c->typeInfo_ = &type;
    return AttachComponent(std::move(c));
}

void GameObject::SendMessage(const std::string& operation) {
    if (!activeInHierarchy_) return;
    // Indexed, with the size read again each pass, because an operation may add components and so
    // reallocate the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // An object destroyed this frame still hears messages until it is removed at the end of it.
        if (!c->typeInfo() || !c->typeInfo()->FindOperation(operation)) continue;
        world_->RunHook(c, operation.c_str(), [c, &operation] { CallOperation(c, operation); });
    }
}

void GameObject::BroadcastMessage(const std::string& operation) {
    if (!activeInHierarchy_) return;
    // This object hears the message before its children, and each child checks its own active
    // state.
    SendMessage(operation);
    auto children = transform.children();
    for (Transform* t : children) t->gameObject()->BroadcastMessage(operation);
}

}  // namespace ct
