/*
 * Keeps the objects, components, sequences, services and scenes of one world and moves them
 * through time. Step drives a frame: services begin, starts and fixed steps run, then updates,
 * scheduled calls, sequences, late updates and drawing, and at the end removals and scene
 * switches. Destroy marks and queues, and FlushDestroyed later runs the last hooks, releases the
 * handle slots and lets Compact tidy the lists. Code that calls hooks must expect them to add,
 * remove or switch off objects, so handles, ids and flags are checked again after each call out.
 */
#include "World.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "BackgroundSceneLoad.h"
#include "SceneLoader.h"
#include "Schema.h"

namespace ct {

Object* ResolveHandle(const World* w, Handle h) { return w ? w->Resolve(h) : nullptr; }

// Filters the list from AllGameObjects, so templates and objects of scenes not marked as loaded do
// not appear. The cost grows with the whole world, not with the scene.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> r;
    for (GameObject* go : world_->AllGameObjects())
        if (go->scene() == this && !go->transform.parent()) r.push_back(go);
    return r;
}

// The asset's prototype wins over an original object. With neither set the result is null, which
// Instantiate logs and turns into a null result.
GameObject* Template::Prototype() const {
    if (asset_) return asset_->prototype.get();
    return original_.get();
}

World::World(WorldOptions options) : random(options.seed) {
    log.SetEchoToStderr(options.logToStderr);
    assets.root = options.assetsRoot;
    slots_.resize(1);  // index 0 is never a live object
    // Each scene has an owning pointer, and the active and kept scenes also a plain one used for
    // comparison. Whoever replaces the active owner must renew the plain pointer with it, as
    // ActivateScene does.
    activeSceneOwned_ = std::make_unique<Scene>();
    activeSceneOwned_->name = "Untitled";
    activeSceneOwned_->world_ = this;
    activeScene_ = activeSceneOwned_.get();
    keptSceneOwned_ = std::make_unique<Scene>();
    keptSceneOwned_->name = "DontDestroyOnLoad";
    keptSceneOwned_->world_ = this;
    keptSceneOwned_->kind_ = 1;
    keptScene_ = keptSceneOwned_.get();
    prototypeScene_ = std::make_unique<Scene>();
    prototypeScene_->name = "Templates";
    prototypeScene_->world_ = this;
    prototypeScene_->kind_ = 2;
}

World::~World() {
    // Background loads stop first: their workers read through the world, and an unfinished build
    // takes its objects with it.
    backgroundLoads_.clear();
    // Objects leave next, with their OnDisable and OnDestroy, so that components can let go of
    // the services they registered with; then the sequences, then the services.
    flushing_ = true;
    // Handles are collected before any hook runs, because hooks may create objects and so move the
    // list being walked. Templates are among these roots, as no scene is filtered out here.
    std::vector<Handle> roots;
    for (auto& o : objects_)
        if (o && !o->transform.parent()) roots.push_back(o->handle());
    for (Handle h : roots)
        if (auto* go = static_cast<GameObject*>(Resolve(h))) RemoveObjectNow(go);
    // RemoveObjectNow leaves the objects in memory; this call frees them while the services still
    // exist.
    Compact();
    for (auto& t : tasks_)
        if (t.root) t.root.destroy();
    tasks_.clear();
    objects_.clear();
    // Services go in the reverse order of their registration, so a later one can still reach an
    // earlier one while it is being destroyed.
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) it->reset();
    services_.clear();
    serviceIndex_.clear();
    serviceSlots_.clear();
}

// The counter is shared by every world in the process, and being atomic it gives two threads
// different numbers.
size_t World::NextServiceSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

// Giving a known key a new service redirects lookups to it, but the earlier one stays in the list:
// it still gets its frame calls and lives until the world ends.
void World::AddService(std::type_index key, std::unique_ptr<Service> s) {
    serviceIndex_[key] = s.get();
    serviceSlots_.clear();  // a key may have been given another service
    services_.push_back(std::move(s));
}

// ---- registration ---------------------------------------------------------------------------

void World::Register(Object* o, int64_t instanceId) {
    // The slot freed last is reused first. Its generation was raised when the previous holder
    // left: if that one had {7, 3}, the newcomer gets {7, 4}, so the two handles differ. An
    // instance id of 0 asks for a runtime id.
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = o;
    o->world_ = this;
    o->handle_ = {index, slots_[index].generation};
    o->instanceId_ = instanceId ? instanceId : NextRuntimeId();
}

// The object and its built-in transform get separate handles. Both are registered before the
// object is parented or activated, since those steps can reach code that needs them.
GameObject* World::CreateGameObject(const std::string& name, Transform* parent) {
    auto go = std::make_unique<GameObject>(name);
    GameObject* raw = go.get();
    Register(raw);
    Register(&raw->transform);
    raw->scene_ = sceneForNewObjects();
    // Taken before the push, so it is the object's own index in the list. RemoveObjectNow and
    // Compact find the object by it.
    raw->objectSlot_ = objects_.size();
    objects_.push_back(std::move(go));
    // The empty old tag means there is no list to leave; the call just enters the object under the
    // tag it was born with.
    OnTagChanged(raw, "");
    // The local placement is kept relative to the parent. A root made during a scene build stays
    // unactivated here, because ActivateScene awakens the finished roots together.
    if (parent) raw->transform.SetParent(parent, false);
    else if (!currentBuildScene_) raw->UpdateActiveInHierarchy(true);
    return raw;
}

// Lists the new component and, if its object is active, runs Awake and OnEnable before returning.
// On an inactive object both are left to OnActiveChanged.
void World::OnComponentAdded(Component* c) {
    components_.push_back({c, c->handle()});
    for (TypeList* l : TypeListsOf(c)) l->list.push_back(c);
    GameObject* go = c->gameObject();
    // Templates never run: their components stay off the per-frame lists the frame walks.
    if (go->scene_ != prototypeScene_.get()) AddToHookLists(c);
    if (!go->activeInHierarchy()) return;
    if (!c->awoken_) {
        // The flag is set before the hook runs, so that a nested activation change caused by Awake
        // does not run it a second time.
        c->awoken_ = true;
        RunHook(c, "Awake", [c] { c->Awake(); });
    }
    // Everything is asked again because Awake may have destroyed the component, switched the
    // object off, or switched it off and on, in which case OnEnable has already run.
    if (c->enabled_ && !c->enabledCalled_ && !c->IsDestroying() && go->activeInHierarchy()) {
        c->enabledCalled_ = true;
        RunHook(c, "OnEnable", [c] { c->OnEnable(); });
        QueueStart(c);
    }
}

// The answer is worked out for the first component of a class and reused for its later ones, so a
// list's match test must depend on the class alone, not on the state of the instance.
const std::vector<World::TypeList*>& World::TypeListsOf(Component* c) {
    auto [it, added] = typeListsOfClass_.try_emplace(&typeid(*c));
    if (added)
        for (auto& [type, l] : typeLists_)
            if (l.matches(c)) it->second.push_back(&l);
    return it->second;
}

// A component without the bit for a hook is not entered and so gets no calls for it. Appending
// keeps the order of joining, which is also the calling order.
void World::AddToHookLists(Component* c) {
    if (c->hooks_ & Component::HOOK_FIXED_UPDATE) fixedUpdaters_.push_back(c);
    if (c->hooks_ & Component::HOOK_UPDATE) updaters_.push_back(c);
    if (c->hooks_ & Component::HOOK_LATE_UPDATE) lateUpdaters_.push_back(c);
}

void World::OnLeftTemplates(GameObject* root) {
    // An object taken out of the templates (put under a live parent) joins the per-frame lists,
    // after the components already there.
    std::vector<Transform*> stack{&root->transform};
    // The walk takes from the back of the stack, so a parent comes before its children but the
    // last child before the first: a root with children A and B joins as root, B, A.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (auto& c : t->gameObject()->components_) AddToHookLists(c.get());
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
}

// Brings the components of one object in line with its new state. The enabledCalled_ flag pairs
// the hooks: OnDisable runs just for a component whose OnEnable was called, and clears the flag
// for the next time.
void World::OnActiveChanged(GameObject* go, bool nowActive) {
    ++presenceVersion_;
    // Walked by index with the size read afresh, since a hook may add a component and move the
    // vector's storage.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->IsDestroying()) continue;
        if (nowActive) {
            if (!c->awoken_) {
                c->awoken_ = true;
                RunHook(c, "Awake", [c] { c->Awake(); });
            }
            // Awake may have switched the object off again.
            if (c->enabled_ && !c->enabledCalled_ && go->activeInHierarchy()) {
                c->enabledCalled_ = true;
                RunHook(c, "OnEnable", [c] { c->OnEnable(); });
                // Start belongs to the first activation; a component that has started gets
                // OnEnable again but is not queued.
                if (!c->started_) QueueStart(c);
            }
        } else if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            RunHook(c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
}

// A root has no parent to take its state from and counts as standing under an active one.
void World::AwakenTree(GameObject* root) {
    Transform* p = root->transform.parent();
    root->UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

void World::LeaveTagIndex(GameObject* go, const std::string& tag) {
    ++presenceVersion_;
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return;
    auto& v = it->second;
    // The object's remembered position makes leaving cheap: the last entry moves into the gap.
    // Taking A from [A, B, C] gives [C, B], and C's position becomes 0. The order of a tag's list
    // is therefore not the order of creation, and the remembered position must be kept right on
    // every move.
    size_t i = go->tagSlot_;
    if (i < v.size() && v[i] == go) {
        v[i] = v.back();
        v[i]->tagSlot_ = i;
        v.pop_back();
    }
}

// To be called after the object's tag has been changed: the new tag is read from the object, the
// old one comes as the argument.
void World::OnTagChanged(GameObject* go, const std::string& oldTag) {
    ++presenceVersion_;
    if (!oldTag.empty()) LeaveTagIndex(go, oldTag);
    auto& v = tagIndex_[go->tag_];
    go->tagSlot_ = v.size();
    v.push_back(go);
}

// A failing hook is logged and the caller goes on with the next component. What is caught is
// std::exception and its descendants; another thrown type passes on to the caller.
void World::RunHook(Component* c, const char* hookName, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        OnHookFailed(c, hookName, e);
    }
}

void World::OnHookFailed(Component* c, const char* hookName, const std::exception& e) {
    std::string what = c->typeName() + "." + hookName + " on '" + c->gameObject()->name + "': " + e.what();
    log.Error(what);
    // Failures while setting up are also counted, and the text of the first is kept, as later ones
    // often follow from it. The match is by text, so callers must spell these hook names exactly.
    if (std::strcmp(hookName, "Awake") == 0 || std::strcmp(hookName, "Start") == 0) {
        if (setupFailures++ == 0) firstSetupFailure = what;
    }
}

GameObject* World::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
    GameObject* proto = t.Prototype();
    if (!proto) {
        log.Error("Instantiate: the template is empty");
        return nullptr;
    }
    // The copy is placed before it is parented or awakened, so an Awake run from here already sees
    // the requested world position. Parenting then keeps that placement.
    GameObject* go = CloneHierarchy(*this, proto);
    go->transform.SetPositionAndRotation(position, rotation);
    if (parent) go->transform.SetParent(parent, true);
    else if (!currentBuildScene_) AwakenTree(go);
    return go;
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
    GameObject* proto = t.Prototype();
    if (!proto) {
        log.Error("Instantiate: the template is empty");
        return nullptr;
    }
    GameObject* go = CloneHierarchy(*this, proto);
    // No placement was asked for, so the template's local values are kept and now count from the
    // new parent.
    if (parent) go->transform.SetParent(parent, false);
    else if (!currentBuildScene_) AwakenTree(go);
    return go;
}

GameObject* World::Instantiate(GameObject* original, Vec3 position, Quat rotation, Transform* parent) {
    return Instantiate(Template(original), position, rotation, parent);
}

// ---- queries --------------------------------------------------------------------------------

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> r;
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return r;
    for (GameObject* go : it->second)
        if (IsPresent(go)) r.push_back(go);
    return r;
}

size_t World::CountGameObjectsWithTag(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return 0;
    return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [this](GameObject* go) { return IsPresent(go); }));
}

// Gives the first present object in the tag's list. Since removals reorder that list, callers
// should not rely on which of several objects they get.
GameObject* World::FindWithTag(const std::string& tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    for (GameObject* go : it->second)
        if (IsPresent(go)) return go;
    return nullptr;
}

// Inactive objects are included. Null entries, left by removed objects until Compact closes the
// gaps, are skipped, as are templates and scenes not marked as loaded.
std::vector<GameObject*> World::AllGameObjects() const {
    std::vector<GameObject*> r;
    r.reserve(objects_.size());
    for (auto& o : objects_)
        if (o && o->scene_ != prototypeScene_.get() && o->scene_->isLoaded) r.push_back(o.get());
    return r;
}

std::vector<Component*> World::AllComponents() const {
    std::vector<Component*> r;
    r.reserve(components_.size());
    // Entries of removed components can stay in the list for some time, so they must be tested
    // with Listed before the pointer is used.
    for (const ComponentEntry& e : components_)
        if (Listed(e)) r.push_back(e.c);
    return r;
}

GameObject* World::FindByPath(const std::string& path) const {
    std::string p = path;
    // "/Level/Door/Knob" loses its first slash; "Level" is then matched against the roots and
    // "Door/Knob" is looked up below. If a root of that name lacks the rest, the next root with
    // the same name is tried. Inactive objects are found too.
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    for (auto& o : objects_) {
        if (!o || o->transform.parent() || o->scene_ == prototypeScene_.get() || !o->scene_->isLoaded || o->name != rootName) continue;
        if (slash == std::string::npos) return o.get();
        if (Transform* t = o->transform.Find(p.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// A name with a slash is a path from a root, and the result is null if the object found there is
// inactive. A plain name matches at any depth and passes over inactive objects until an active one
// turns up.
GameObject* World::Find(const std::string& pathOrName) const {
    if (pathOrName.find('/') != std::string::npos) {
        GameObject* g = FindByPath(pathOrName);
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    for (auto& o : objects_)
        if (o && o->name == pathOrName && o->activeInHierarchy() && o->scene_ != prototypeScene_.get()) return o.get();
    return nullptr;
}

// Joins the names from the root down without a leading slash. Names need not be unique, so looking
// the path up again may give another object.
std::string World::PathOf(const GameObject* go) const {
    std::string p = go->name;
    for (Transform* t = go->transform.parent(); t; t = t->parent()) p = t->gameObject()->name + "/" + p;
    return p;
}

// ---- destruction ----------------------------------------------------------------------------

void World::MarkDestroying(Object* o) {
    // The marks go down the whole subtree at once, so its components get no more frame hooks
    // although they are removed later, in FlushDestroyed.
    o->destroying_ = true;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        for (auto& c : go->components_) c->destroying_ = true;
        for (Transform* ch : go->transform.children()) MarkDestroying(ch->gameObject());
    }
}

void World::Destroy(Object* o, float delay) {
    // Null and objects of another world are ignored. A transform cannot go alone, so a request for
    // it becomes one for its game object.
    if (!o || o->world_ != this) return;
    // Transform is final: its class is told from the vtable alone, without a cast's search.
    if (typeid(*o) == typeid(Transform)) o = static_cast<Transform*>(o)->gameObject();
    if (delay > 0) {
        // The earliest removal asked for wins; a later one would only be dropped when it came due,
        // and callers that ask again every frame would grow the list without end.
        double due = time.time + delay;
        // At time 10 a delay of 5 gives 15. A further request due at 16 is dropped, while one due
        // at 12 is added; the entry for 15 later finds no object behind its handle.
        if (o->destroying_ || due >= o->removalDue_) return;
        o->removalDue_ = due;
        delayedDestroys_.push_back({due, o->handle()});
        return;
    }
    // Also covers a child whose parent was destroyed earlier in the frame: it is already marked
    // and will go with the parent.
    if (o->destroying_) return;
    MarkDestroying(o);
    destroyQueue_.push_back(o->handle());
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Works from the root even when given a child, because a scene switch picks the objects to
    // remove by the scene of their root.
    GameObject* root = go->transform.root()->gameObject();
    std::vector<Transform*> stack{&root->transform};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->scene_ = keptScene_;
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
}

// Runs the last hooks, detaches the object and releases its handles, all without freeing memory.
// The object stays in the list, readable through old pointers, until Compact runs.
void World::RemoveObjectNow(GameObject* go) {
    // Children first, so a parent's OnDestroy still sees a consistent (childless) subtree.
    auto children = go->transform.children();
    // Walks a copy, since each removed child erases itself from the parent's own list.
    for (Transform* c : children) RemoveObjectNow(c->gameObject());
    go->destroying_ = true;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        c->destroying_ = true;
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            RunHook(c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
    // A second pass, so that every component here has had its OnDisable before the first
    // OnDestroy. A component that was not awakened gets no OnDestroy.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->awoken_) RunHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        StopAllCoroutines(c);
    }
    Transform* parent = go->transform.parent();
    if (parent) {
        std::erase(parent->children_, &go->transform);
        go->transform.parent_ = nullptr;
        ++go->transform.version_;  // its placement is now its own
        // The remaining children have moved up in the order, which matters just to a parent that
        // stays.
        if (!parent->gameObject()->IsDestroying()) parent->NotifyChildrenChanged();
    }
    go->activeInHierarchy_ = false;
    LeaveTagIndex(go, go->tag_);
    // Raising the generation makes old handles differ from the slot's next one. On overflow it
    // skips 0 and goes on at 1.
    auto unregister = [this](Object* o) {
        Slot& s = slots_[o->handle_.index];
        s.object = nullptr;
        if (++s.generation == 0) s.generation = 1;
        freeSlots_.push_back(o->handle_.index);
    };
    for (auto& c : go->components_) unregister(c.get());
    componentHoles_ += go->components_.size();
    unregister(&go->transform);
    unregister(go);
    removedObjects_.push_back(go->objectSlot_);
}

void World::FlushDestroyed() {
    if (destroyQueue_.empty()) return;
    flushing_ = true;
    // Single components taken off a living object are held here until the function returns,
    // because Compact still reads their marks through the pointers in the lists.
    std::vector<std::unique_ptr<Component>> doomedComponents;
    // Hooks run during removal may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        // The queue is moved out first, so hooks add to a fresh one that the outer loop picks up.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (Handle h : queue) {
            Object* o = Resolve(h);
            // The target may have gone with its parent earlier in the same queue.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                RemoveObjectNow(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    RunHook(c, "OnDisable", [c] { c->OnDisable(); });
                }
                if (c->awoken_) RunHook(c, "OnDestroy", [c] { c->OnDestroy(); });
                StopAllCoroutines(c);
                Slot& s = slots_[c->handle_.index];
                s.object = nullptr;
                if (++s.generation == 0) s.generation = 1;
                freeSlots_.push_back(c->handle_.index);
                ++componentHoles_;
                auto& comps = c->gameObject_->components_;
                for (auto& p : comps)
                    if (p.get() == c) doomedComponents.push_back(std::move(p));
                std::erase(comps, nullptr);
            }
        }
    }
    Compact();
    flushing_ = false;
}

void World::Compact() {
    // The gone components' entries are dropped once they are half the list (readers skip them).
    if (componentHoles_ * 2 > components_.size()) {
        // With 100 entries, 50 gaps are left alone and 51 trigger the cleaning, so its cost is
        // spread over many removals.
        std::erase_if(components_, [this](const ComponentEntry& e) { return !Listed(e); });
        componentHoles_ = 0;
    }
    // The shorter lists, walked every frame, lose their gone components at once: whatever was
    // removed was marked as going first, and the mark is read before the slot table.
    auto gone = [this](Component* c) { return c->IsDestroying() && Resolve(c->handle()) != c; };
    std::erase_if(fixedUpdaters_, gone);
    std::erase_if(updaters_, gone);
    std::erase_if(lateUpdaters_, gone);
    for (auto& [type, l] : typeLists_) std::erase_if(l.list, gone);
    // The removed objects are freed in creation order, after the lists no longer name them.
    std::sort(removedObjects_.begin(), removedObjects_.end());
    // Ownership moves here and ends when the function returns, after the list has been closed up
    // and renumbered.
    std::vector<std::unique_ptr<GameObject>> doomed;
    doomed.reserve(removedObjects_.size());
    for (size_t slot : removedObjects_)
        if (objects_[slot]) doomed.push_back(std::move(objects_[slot]));
    objectHoles_ += doomed.size();
    removedObjects_.clear();
    // The same half rule as for components. If 3 of 5 objects are gone, the two left become 0 and
    // 1, and their stored positions must follow, or the next removal would free the wrong object.
    if (objectHoles_ * 2 > objects_.size()) {
        std::erase(objects_, nullptr);
        for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->objectSlot_ = i;
        objectHoles_ = 0;
    }
}

// ---- sequences and scheduled calls ------------------------------------------------------------

Task::Handle World::Leaf(Task::Handle root) const {
    // Nested sequences form a chain, and the innermost holds the current wait, so it is the one to
    // inspect and resume.
    Task::Handle h = root;
    while (h && h.promise().child) h = h.promise().child;
    return h;
}

void World::AfterResume(RunningTask& t) {
    // A sequence that ended, or failed in itself or in a nested one, is stopped.
    Task::Handle leaf = t.root && !t.root.done() ? Leaf(t.root) : t.root;
    std::exception_ptr error = leaf ? leaf.promise().error : nullptr;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log.Error(std::string("Sequence stopped by an error: ") + e.what());
        } catch (...) {
            log.Error("Sequence stopped by an error");
        }
    }
    if (!t.root || t.root.done() || error) {
        t.stopped = true;
        return;
    }
    auto& p = leaf.promise();
    // A negative deadline means not yet set. Waiting 2 seconds from time 10 sets 12 once, on the
    // game clock or the unscaled one according to the kind of wait.
    if (p.deadline < 0) {
        if (p.wait == WaitKind::Seconds) p.deadline = time.time + p.waitSeconds;
        else if (p.wait == WaitKind::RealSeconds) p.deadline = time.unscaledTime + p.waitSeconds;
    }
    t.waitFrame = time.frameCount;
}

// The first step runs inside this call, up to the first wait. A sequence may therefore have ended
// by the time its id is returned. Without an owner or a valid task nothing starts.
Coroutine World::StartCoroutine(Component* owner, Task task) {
    if (!owner || !task.valid()) return {};
    RunningTask t;
    t.id = nextTaskId_++;
    t.owner = Ref<Component>(owner);
    t.root = task.release();
    tasks_.push_back(std::move(t));
    size_t idx = tasks_.size() - 1;
    // The entry is found again by id after the step, not through a reference.
    uint64_t id = tasks_[idx].id;
    Task::Handle root = tasks_[idx].root;
    try {
        root.resume();
    } catch (...) {
    }
    // The deque may have grown meanwhile (the first step started other sequences).
    for (auto& rt : tasks_)
        if (rt.id == id) { AfterResume(rt); break; }
    return {id};
}

// Just marks the entry. The call may come from inside the very sequence it stops, whose frame
// cannot be destroyed while running; AdvanceTasks does that after its loop.
void World::StopCoroutine(Coroutine c) {
    for (auto& t : tasks_)
        if (t.id == c.id) t.stopped = true;
}

// Both removal paths call this before they release the owner's handle, while the owner can still
// be matched.
void World::StopAllCoroutines(Component* owner) {
    for (auto& t : tasks_)
        if (t.owner.get() == owner) t.stopped = true;
}

size_t World::RunningCoroutineCount() const {
    size_t n = 0;
    for (auto& t : tasks_)
        if (!t.stopped) ++n;
    return n;
}

void World::ResumeTask(RunningTask& t) {
    uint64_t id = t.id;
    Task::Handle leaf = Leaf(t.root);
    // Cleared before resuming, so an old wait is not taken for a new one if this step sets none.
    leaf.promise().wait = WaitKind::None;
    leaf.resume();
    for (auto& rt : tasks_)
        if (rt.id == id) { AfterResume(rt); break; }
}

// Runs twice a frame: after Update for the ordinary waits, and after drawing for those that asked
// for the end of the frame. A removed owner stops its sequence; a disabled one does not.
void World::AdvanceTasks(bool endOfFrame) {
    for (size_t i = 0; i < tasks_.size(); ++i) {
        RunningTask& t = tasks_[i];
        if (t.stopped) continue;
        Component* owner = t.owner.get();
        if (!owner) { t.stopped = true; continue; }
        auto& p = Leaf(t.root).promise();
        bool due = false;
        switch (p.wait) {
            // The small margin absorbs rounding in the summed frame times, which could otherwise
            // delay the resumption by a whole frame.
            case WaitKind::Seconds: due = !endOfFrame && time.time + 1e-5 >= p.deadline; break;
            case WaitKind::RealSeconds: due = !endOfFrame && time.unscaledTime + 1e-5 >= p.deadline; break;
            // A sequence that last ran in frame 40 is due from 41 on, even if this same pass
            // reaches it again.
            case WaitKind::NextFrame: due = !endOfFrame && time.frameCount > t.waitFrame; break;
            case WaitKind::EndOfFrame: due = endOfFrame; break;
            case WaitKind::Until: due = !endOfFrame && (!p.until || p.until()); break;
            case WaitKind::None: due = !endOfFrame; break;
        }
        // Stopped sequences stand still with the clock: a time scale of 0 holds game-time waits.
        if (due) ResumeTask(tasks_[i]);
    }
    // Remove finished and stopped sequences; never while one of them is running.
    for (auto& t : tasks_)
        if (t.stopped && t.root) {
            t.root.destroy();
            t.root = {};
        }
    std::erase_if(tasks_, [](const RunningTask& t) { return !t.root; });
}

// A negative delay counts as 0. The running number keeps calls with equal due times in the order
// they were asked for.
void World::Invoke(Component* target, const std::string& operation, float delay) {
    if (!target) return;
    scheduledCalls_.push_back({time.time + std::max(0.0f, delay), Ref<Component>(target), operation, callOrder_++});
}

void World::CancelInvoke(Component* target) {
    std::erase_if(scheduledCalls_, [target](const ScheduledCall& c) { return c.target.get() == target; });
}

bool World::IsInvoking(const Component* target, const std::string& operation) const {
    for (auto& c : scheduledCalls_)
        if (c.target.get() == target && c.operation == operation) return true;
    return false;
}

// ---- the frame ------------------------------------------------------------------------------

void World::RunStarts() {
    // A Start may add components, which are started in the next round of the same call. The limit
    // of 16 rounds keeps an endless chain from holding the frame; what is left waits for the next
    // call.
    for (int guard = 0; guard < 16 && !pendingStart_.empty(); ++guard) {
        auto pending = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& r : pending) {
            Component* c = r.get();
            // A component that is switched off by now leaves the queue without starting;
            // OnActiveChanged queues it again when its object comes back on.
            if (!c || c->started_ || c->IsDestroying() || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            RunHook(c, "Start", [c] { c->Start(); });
        }
    }
}

// The hook is a template argument, so the call needs no std::function per component. Failures are
// caught one by one, and the rest of the list still runs.
template <void (Component::*Hook)()>
void World::RunFrameHook(std::vector<Component*>& list, const char* hookName) {
    // Components added by a hook wait for the next pass; the list may grow meanwhile.
    size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        // A component that has not had its Start gets no frame hooks yet.
        if (c->IsDestroying() || !c->started_ || !c->isActiveAndEnabled()) continue;
        try {
            (c->*Hook)();
        } catch (const std::exception& e) {
            OnHookFailed(c, hookName, e);
        }
    }
}

void World::Step(float dt) {
    inFrame_ = true;
    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    float scaled = dt * time.timeScale;
    time.deltaTime = scaled;
    time.time += scaled;
    time.frameCount++;

    // 1. input and other services sample the frame.
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->BeginFrame();
    // 2. Start.
    RunStarts();
    // 3. fixed steps.
    fixedOwed_ += scaled;
    // Limits the catching up after a long frame. With a maximum of 0.1 and a fixed step of 0.02, a
    // frame of 2 seconds runs five steps and the remaining time is dropped.
    double maxOwed = time.maximumDeltaTime + 1e-9;
    if (fixedOwed_ > maxOwed) fixedOwed_ = maxOwed;
    double frameTime = time.time;
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01; the next then
    // has 0.06 and runs three. The margin lets a step through that rounding left slightly short,
    // and the tiny debt this can leave is cleared after the loop.
    while (fixedOwed_ + 1e-7 >= time.fixedDeltaTime) {
        fixedOwed_ -= time.fixedDeltaTime;
        time.fixedTime += time.fixedDeltaTime;
        time.inFixedStep = true;
        // During a fixed step the ordinary clock shows fixed time, so code shared with Update
        // reads matching values. The frame's own values are put back after each step.
        time.deltaTime = time.fixedDeltaTime;
        time.time = time.fixedTime;
        RunFrameHook<&Component::FixedUpdate>(fixedUpdaters_, "FixedUpdate");
        for (size_t i = 0; i < services_.size(); ++i) services_[i]->FixedStep(time.fixedDeltaTime);
        time.inFixedStep = false;
        time.deltaTime = scaled;
        time.time = frameTime;
    }
    if (fixedOwed_ < 0) fixedOwed_ = 0;
    RunStarts();
    // 4. Update.
    RunFrameHook<&Component::Update>(updaters_, "Update");
    // 5. scheduled calls, delayed removals, sequences.
    if (!scheduledCalls_.empty()) {
        // Due calls are taken out before any runs, since they may schedule others. One scheduled
        // from here with no delay waits for the next frame.
        std::vector<ScheduledCall> due;
        for (auto it = scheduledCalls_.begin(); it != scheduledCalls_.end();) {
            if (it->due <= time.time + 1e-5) {
                due.push_back(std::move(*it));
                it = scheduledCalls_.erase(it);
            } else {
                ++it;
            }
        }
        std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        for (auto& c : due) {
            Component* target = c.target.get();
            // An earlier call in this batch may have destroyed the target.
            if (!target || target->IsDestroying()) continue;
            RunHook(target, c.operation.c_str(), [&] { CallOperation(target, c.operation); });
        }
    }
    if (!delayedDestroys_.empty()) {
        // Handles are gathered first and then go through Destroy, so these objects are marked now
        // and removed at the end of this same frame.
        std::vector<Handle> due;
        std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
            if (d.due <= time.time + 1e-5) { due.push_back(d.target); return true; }
            return false;
        });
        for (Handle h : due)
            if (Object* o = Resolve(h)) Destroy(o);
    }
    AdvanceTasks(false);
    // 6. LateUpdate, drawing, end of frame.
    RunFrameHook<&Component::LateUpdate>(lateUpdaters_, "LateUpdate");
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->Render();
    AdvanceTasks(true);
    // 7. removals, scene switches.
    FlushDestroyed();
    ProcessSceneLoads();
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->EndFrame();
    inFrame_ = false;
}

void World::Run(float seconds, float dt) {
    // Rounds to the nearest whole frame, so that a quotient such as 59.9999 still gives 60. One
    // second at 0.3 gives 3 frames.
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) Step(dt);
}

// ---- scenes ---------------------------------------------------------------------------------

void World::SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }

static std::string SceneNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// An entry matches by its full path or by its file name without extension: "levels/Cave.json"
// answers to "Cave" as well. The first match wins, and -1 means none.
int World::BuildIndexOf(const std::string& nameOrPath) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == nameOrPath || SceneNameOf(buildList_[i]) == nameOrPath) return static_cast<int>(i);
    return -1;
}

std::string World::ScenePathFor(const std::string& nameOrPath) const {
    int i = BuildIndexOf(nameOrPath);
    if (i >= 0) return buildList_[static_cast<size_t>(i)];
    // A scene outside the build list can be named by its file, with at least one character before
    // the ending. Anything else gives an empty path, which callers treat as unknown.
    if (nameOrPath.size() > 5 && nameOrPath.ends_with(".json")) return nameOrPath;
    return {};
}

void World::LoadScene(const std::string& nameOrPath) {
    std::string p = ScenePathFor(nameOrPath);
    if (p.empty()) {
        log.Error("Scene '" + nameOrPath + "' couldn't be loaded because it is not in the build list");
        return;
    }
    // Just queued: the switch waits for the end of the frame, when no hook of the old scene is
    // running.
    pendingLoads_.push_back({p, BuildIndexOf(nameOrPath)});
}

void World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        log.Error("Cannot load scene: build index " + std::to_string(buildIndex) + " is out of range");
        return;
    }
    pendingLoads_.push_back({buildList_[static_cast<size_t>(buildIndex)], buildIndex});
}

// An unknown name still gives the caller an operation object instead of null, with no load behind
// it.
std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const std::string& nameOrPath) {
    auto op = std::make_shared<AsyncOperation>();
    std::string p = ScenePathFor(nameOrPath);
    if (p.empty()) {
        log.Error("Scene '" + nameOrPath + "' couldn't be loaded because it is not in the build list");
        return op;
    }
    backgroundLoads_.push_back(std::make_unique<BackgroundSceneLoad>(*this, p, op));
    return op;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        log.Error("Cannot load scene: build index " + std::to_string(buildIndex) + " is out of range");
        return std::make_shared<AsyncOperation>();
    }
    return LoadSceneAsync(buildList_[static_cast<size_t>(buildIndex)]);
}

bool World::AwaitSceneReads(std::chrono::milliseconds limit) {
    return backgroundLoads_.empty() || backgroundLoads_.front()->AwaitReads(limit);
}

std::unique_ptr<Scene> World::NewScene(const std::string& path) {
    auto scene = std::make_unique<Scene>();
    scene->name = SceneNameOf(path);
    scene->path = path;
    scene->buildIndex = BuildIndexOf(path);
    scene->world_ = this;
    return scene;
}

bool World::PrepareServices(const std::vector<GameObject*>& roots, std::chrono::steady_clock::time_point deadline) {
    bool ready = true;
    // The service is asked before the earlier result is combined, so the short circuit does not
    // skip the others once one is not ready.
    for (size_t i = 0; i < services_.size(); ++i) ready = services_[i]->PrepareScene(roots, deadline) && ready;
    return ready;
}

// Carries out at most one ordinary load a frame, then gives the oldest background load a slice of
// time. A failed ordinary load is logged and dropped.
void World::ProcessSceneLoads() {
    // Ordinary loads do not wait for a background one; the first asked goes, later ones wait
    // their turn.
    if (!pendingLoads_.empty()) {
        PendingLoad load = std::move(pendingLoads_.front());
        pendingLoads_.erase(pendingLoads_.begin());
        try {
            LoadSceneNow(load.path);
        } catch (const std::exception& e) {
            log.Error(e.what());
        }
    }
    if (backgroundLoads_.empty()) return;
    BackgroundSceneLoad& l = *backgroundLoads_.front();
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<float>(sceneLoadSliceSeconds));
    // With a limit counted in objects, waiting for the reads makes the progress per frame depend
    // on that count and less on the speed of the disk.
    if (sceneLoadSliceObjects > 0) l.AwaitReads(std::chrono::minutes(1));
    if (!l.Advance(deadline, sceneLoadSliceObjects)) return;
    auto op = l.operation();
    if (l.failed()) {
        op->isDone = true;
        backgroundLoads_.pop_front();
        return;
    }
    // A finished scene stays at the front until its owner allows the switch, and the background
    // loads behind it wait as well.
    if (!op->allowSceneActivation) return;
    ActivateScene(l.TakeScene(), l.roots());
    // Reported after the activation, so whoever sees the operation done finds the new scene in
    // place.
    op->progress = 1;
    op->isDone = true;
    backgroundLoads_.pop_front();
}

// The old roots are removed before the new scene takes over, so their last hooks still run with
// the old one active. Objects moved to the kept scene are not among these roots and survive.
void World::ActivateScene(std::unique_ptr<Scene> scene, const std::vector<GameObject*>& roots) {
    for (GameObject* root : activeScene_->GetRootGameObjects()) {
        MarkDestroying(root);
        destroyQueue_.push_back(root->handle());
    }
    FlushDestroyed();
    std::erase_if(scheduledCalls_, [](const ScheduledCall& c) { return !c.target; });
    activeSceneOwned_ = std::move(scene);
    activeScene_ = activeSceneOwned_.get();
    // Set before awakening, because AllGameObjects leaves out scenes not marked as loaded and
    // Awake hooks may search for their neighbours.
    activeScene_->isLoaded = true;
    for (GameObject* root : roots)
        if (Resolve(root->handle()) == root) AwakenTree(root);
}

// Switches at once, with reading and building done inside the call. An unknown name throws
// LoadError, which ProcessSceneLoads logs for queued loads. The returned reference holds until the
// next scene switch.
Scene& World::LoadSceneNow(const std::string& nameOrPath) {
    std::string path = ScenePathFor(nameOrPath);
    if (path.empty()) throw LoadError("Scene '" + nameOrPath + "' is not in the build list and is not a scene file");
    // Read and build the new scene completely before the old one goes, so that a broken file
    // leaves the world as it was.
    Json doc = ReadSceneDocument(*this, path);
    std::unique_ptr<Scene> scene = NewScene(path);
    std::vector<GameObject*> roots = BuildSceneFromDocument(*this, doc, path, *scene);
    ActivateScene(std::move(scene), roots);
    return *activeScene_;
}

}  // namespace ct
