// The world: objects, clock, scheduler, scenes, services. Everything hangs off a World, so a test
// may create as many as it likes.
//
// Frame order of Step(dt):
//  1. services' BeginFrame (input is sampled: touch phases, keys down this frame);
//  2. Start for components that have not started;
//  3. fixed steps of 0.02 s of game time while time is owed (at most maximumDeltaTime of game
//     time per frame): FixedUpdate, then each service's FixedStep (physics steps and delivers the
//     contact and overlap-entry hooks);
//  4. Update;
//  5. scheduled calls that are due, delayed removals that are due, then timed sequences waiting
//     on time, the next frame or an operation;
//  6. LateUpdate; services' Render (drawing); sequences waiting for the end of the frame;
//  7. objects destroyed during the frame are removed (OnDisable, OnDestroy, children first);
//     a pending scene load replaces the active scene; services' EndFrame.
#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "../math.h"
#include "Asset.h"
#include "Component.h"
#include "GameObject.h"
#include "Log.h"
#include "Task.h"

namespace ct {

struct Time {
    float deltaTime = 0;            // game seconds of this frame (fixedDeltaTime inside FixedUpdate)
    float unscaledDeltaTime = 0;
    double time = 0;                // game seconds since the world began
    double unscaledTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    float maximumDeltaTime = 0.1f;  // game time stepped by physics per frame at most
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

class Scene {
public:
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool isLoaded = true;
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class World;
    World* world_ = nullptr;
    friend class GameObject;
    friend class BackgroundSceneLoad;
    int kind_ = 0;  // 0 ordinary, 1 kept across loads, 2 template prototypes
};

// Progress of an asynchronous scene load. Progress rises to 0.9 while the scene is read and stays
// there until allowSceneActivation is true; the switch then happens at the end of that frame.
class AsyncOperation {
public:
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

// Backends of the platform (physics, drawing, audio, input…) plug in as services. A service type S
// provides `static std::unique_ptr<S> CreateService(World&)`, used the first time it is asked for.
class Service {
public:
    virtual ~Service() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void Render() {}
    virtual void EndFrame() {}
    // The last step of a background scene load: prepare what the new, not yet active objects
    // will need (GPU uploads) until `deadline`. Called once a frame with the same roots until it
    // returns true.
    virtual bool PrepareScene(const std::vector<GameObject*>& /*roots*/, std::chrono::steady_clock::time_point /*deadline*/) {
        return true;
    }
};

// A template: a stored object description spawned as active copies. Either a template file
// (loaded once into a hidden prototype) or a live object to copy.
class TemplateAsset;
class Template {
public:
    Template() = default;
    Template(std::shared_ptr<TemplateAsset> a) : asset_(std::move(a)) {}
    Template(GameObject* original) : original_(original) {}
    GameObject* Prototype() const;
    explicit operator bool() const { return Prototype() != nullptr; }
    bool operator==(std::nullptr_t) const { return Prototype() == nullptr; }
    const std::shared_ptr<TemplateAsset>& asset() const { return asset_; }
    Ref<GameObject> original() const { return original_; }

private:
    std::shared_ptr<TemplateAsset> asset_;
    Ref<GameObject> original_;
};

class TemplateAsset : public Asset {
public:
    static std::shared_ptr<TemplateAsset> LoadAsset(World& w, const std::string& path);
    Ref<GameObject> prototype;
};

class BackgroundSceneLoad;

struct WorldOptions {
    uint64_t seed = 1;
    std::string assetsRoot;   // empty: found next to the program or in the source tree
    bool logToStderr = true;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- the frame ---------------------------------------------------------------------------
    void Step(float dt);
    // Steps `seconds` of frames of `dt` each.
    void Run(float seconds, float dt = 1.0f / 60.0f);
    Time time;
    Log log;
    // Program settings given on the command line ("data-dir", "config-url", "screenshot-dir",
    // "headless"…); empty when not given.
    std::map<std::string, std::string> settings;
    std::string Setting(const std::string& key, const std::string& fallback = {}) const {
        auto it = settings.find(key);
        return it == settings.end() || it->second.empty() ? fallback : it->second;
    }
    Random random;
    // Awake and Start hooks that threw, and the first one's message. A component that cannot set
    // itself up leaves its scene broken: the program ends with an error status.
    int setupFailures = 0;
    std::string firstSetupFailure;
    AssetStore assets{*this};

    // --- objects -----------------------------------------------------------------------------
    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject* Instantiate(GameObject* original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // Removal at the end of the frame, or after `delay` seconds of game time (asked again, the
    // earliest time holds). Destroying a game object takes its children and components with it.
    void Destroy(Object* o, float delay = 0);
    // Delayed removals waiting for their time.
    size_t pendingRemovalCount() const { return delayedDestroys_.size(); }
    void Destroy(const Ref<GameObject>& o, float delay = 0) { if (o) Destroy(o.get(), delay); }
    void DontDestroyOnLoad(GameObject* go);

    // Present objects with the tag, in the order they got it. Costs the number of tagged objects.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    size_t CountGameObjectsWithTag(const std::string& tag) const;
    // Changes whenever an object appears or goes, is switched on or off in the hierarchy, or
    // changes its tag: what was counted or found by tag under one value still holds.
    uint64_t presenceVersion() const { return presenceVersion_; }
    GameObject* FindWithTag(const std::string& tag) const;
    // A present object by name, or by a '/'-separated path from a scene root.
    GameObject* Find(const std::string& pathOrName) const;
    // Any object (present or not, but not a template prototype) by path from its scene root.
    GameObject* FindByPath(const std::string& path) const;
    std::string PathOf(const GameObject* go) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // Every live game object (not prototypes), in creation order.
    std::vector<GameObject*> AllGameObjects() const;

    // --- sequences, scheduled calls ----------------------------------------------------------
    Coroutine StartCoroutine(Component* owner, Task task);
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines(Component* owner);
    void Invoke(Component* target, const std::string& operation, float delay);
    void CancelInvoke(Component* target);
    bool IsInvoking(const Component* target, const std::string& operation) const;
    size_t RunningCoroutineCount() const;

    // --- scenes ------------------------------------------------------------------------------
    void SetBuildList(std::vector<std::string> scenePaths);
    const std::vector<std::string>& BuildList() const { return buildList_; }
    int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
    // Build index of a scene name or path; -1 when not in the build.
    int BuildIndexOf(const std::string& nameOrPath) const;
    // Replaces the active scene at the end of the frame. Unknown names are logged errors.
    void LoadScene(const std::string& nameOrPath);
    void LoadScene(int buildIndex);
    // Loads in the background (see BackgroundSceneLoad.h for what the progress stands for); one
    // load advances at a time, in the order asked. An ordinary load does not wait for it.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    // Blocks until the worker of the background load in front has read its files (true), or
    // `limit` has passed (false). For tests and benchmarks that step frames faster than files load.
    bool AwaitSceneReads(std::chrono::milliseconds limit);
    // Frame time a background load may spend each frame on the frame thread.
    float sceneLoadSliceSeconds = 0.004f;
    // Above 0 (headless runs): each frame builds this many objects of a background load and then
    // does all of its preparation, and the worker's reading is waited for, so that a run repeats
    // frame for frame.
    int sceneLoadSliceObjects = 0;
    // Loads a scene file now, replacing the active scene (objects kept across loads stay).
    // Throws LoadError on a broken file, leaving the world as it was.
    Scene& LoadSceneNow(const std::string& nameOrPath);
    Scene& activeScene() { return *activeScene_; }
    Scene& keptScene() { return *keptScene_; }
    // Ends the program after this frame (the window loop and headless runs stop).
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // --- services ----------------------------------------------------------------------------
    template <class S>
    S& GetService() {
        if (S* s = FindService<S>()) return *s;
        auto p = S::CreateService(*this);
        S* raw = p.get();
        AddService(std::type_index(typeid(S)), std::move(p));
        return *raw;
    }
    template <class S>
    S* FindService() const {
        // Components ask for services all the time (every ray asks for the physics); hashing the
        // type's name each time costs more than many of the questions. Each type gets a slot in a
        // per-world table, filled on the first find and emptied when services change.
        size_t slot = ServiceSlot<S>();
        if (slot < serviceSlots_.size() && serviceSlots_[slot]) return static_cast<S*>(serviceSlots_[slot]);
        auto it = serviceIndex_.find(std::type_index(typeid(S)));
        if (it == serviceIndex_.end()) return nullptr;
        if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
        serviceSlots_[slot] = it->second;
        return static_cast<S*>(it->second);
    }
    void AddService(std::type_index key, std::unique_ptr<Service> s);

    // --- internals used by the rest of the core -----------------------------------------------
    Object* Resolve(Handle h) const {
        if (h.index == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.object : nullptr;
    }
    void Register(Object* o, int64_t instanceId = 0);
    void AwakenTree(GameObject* root);  // Awake + OnEnable for a freshly built, present subtree
    void OnComponentAdded(Component* c);
    void AddToHookLists(Component* c);
    void OnLeftTemplates(GameObject* root);
    bool IsTemplateScene(const Scene* s) const { return s == prototypeScene_.get(); }
    void QueueStart(Component* c) { pendingStart_.push_back(Ref<Component>(c)); }
    void OnActiveChanged(GameObject* go, bool nowActive);
    void OnTagChanged(GameObject* go, const std::string& oldTag);
    void RunHook(Component* c, const char* hookName, const std::function<void()>& fn);
    Scene* prototypeScene() { return prototypeScene_.get(); }
    Scene* sceneForNewObjects() { return currentBuildScene_ ? currentBuildScene_ : activeScene_; }
    void SetBuildScene(Scene* s) { currentBuildScene_ = s; }
    Scene* buildScene() const { return currentBuildScene_; }
    int64_t NextRuntimeId() { return --nextRuntimeId_; }
    void SetInstanceId(Object* o, int64_t id) { o->instanceId_ = id; }
    void RemoveUnbuilt(GameObject* root) { RemoveObjectNow(root); Compact(); }
    std::vector<Component*> AllComponents() const;
    std::unique_ptr<Scene> NewScene(const std::string& path);
    bool PrepareServices(const std::vector<GameObject*>& roots, std::chrono::steady_clock::time_point deadline);

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    struct ScheduledCall {
        double due;
        Ref<Component> target;
        std::string operation;
        uint64_t order;
    };
    struct DelayedDestroy {
        double due;
        Handle target;
    };
    struct RunningTask {
        uint64_t id;
        Ref<Component> owner;
        Task::Handle root;
        bool stopped = false;
        int64_t waitFrame = 0;
    };
    struct PendingLoad {
        std::string path;
        int buildIndex = -1;
    };

    void FlushDestroyed();
    void Compact();
    void RemoveObjectNow(GameObject* go);
    // Counted and found by tag: switched on in the hierarchy, and not a template.
    bool IsPresent(const GameObject* go) const { return go->activeInHierarchy() && go->scene_ != prototypeScene_.get(); }
    void RunStarts();
    // One per-frame hook on every started, present component of `list`, called directly: the
    // frame does this a few hundred times, so without the std::function layers of RunHook.
    template <void (Component::*Hook)()>
    void RunFrameHook(std::vector<Component*>& list, const char* hookName);
    void OnHookFailed(Component* c, const char* hookName, const std::exception& e);
    void AdvanceTasks(bool endOfFrame);
    void ResumeTask(RunningTask& t);
    void ProcessSceneLoads();
    void ActivateScene(std::unique_ptr<Scene> scene, const std::vector<GameObject*>& roots);
    std::string ScenePathFor(const std::string& nameOrPath) const;
    Task::Handle Leaf(Task::Handle root) const;
    void MarkDestroying(Object* o);
    void LeaveTagIndex(GameObject* go, const std::string& tag);
    void AfterResume(RunningTask& t);
    double fixedOwed_ = 0;

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    // Owned game objects in creation order. A removed object leaves a null hole at its place
    // (GameObject::objectSlot_); the holes are closed up only once they are half the list, so
    // that a frame removing a few objects does not walk thousands of them.
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t objectHoles_ = 0;
    std::vector<size_t> removedObjects_;  // the slots of the objects removed since the last Compact
    // Every component, in creation order, with its handle. A removed component's entry stays
    // until the gone entries are half the list; readers skip an entry whose handle no longer
    // resolves to it, telling the gone from the slot table alone, without reaching into each of
    // thousands of components.
    struct ComponentEntry {
        Component* c;
        Handle h;
    };
    std::vector<ComponentEntry> components_;
    size_t componentHoles_ = 0;
    bool Listed(const ComponentEntry& e) const { return Resolve(e.h) == e.c; }
    // The components of one class (and its subclasses), in creation order, kept up to date once a
    // search by type first asked for it: a search then visits only those instead of every
    // component, which matters for the searches made every frame (canvases, the listener).
    struct TypeList {
        bool (*matches)(Component*);
        std::vector<Component*> list;
    };
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    // For each class a component was added of, the type lists it belongs to: a spawned copy joins
    // them without testing its class against every list again. Forgotten when a list is added.
    mutable std::unordered_map<const std::type_info*, std::vector<TypeList*>> typeListsOfClass_;
    const std::vector<TypeList*>& TypeListsOf(Component* c);
    template <class T>
    const std::vector<Component*>& ComponentsOfType() const;
    // The components whose class defines FixedUpdate, Update, LateUpdate, in creation order.
    std::vector<Component*> fixedUpdaters_, updaters_, lateUpdaters_;
    std::vector<Ref<Component>> pendingStart_;
    std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;
    uint64_t presenceVersion_ = 1;
    std::vector<Handle> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<ScheduledCall> scheduledCalls_;
    uint64_t callOrder_ = 0;
    std::deque<RunningTask> tasks_;
    uint64_t nextTaskId_ = 1;
    std::vector<std::unique_ptr<Service>> services_;
    std::unordered_map<std::type_index, Service*> serviceIndex_;
    mutable std::vector<Service*> serviceSlots_;  // by ServiceSlot<S>(), a copy of serviceIndex_'s answers
    static size_t NextServiceSlot();
    template <class S>
    static size_t ServiceSlot() {
        static const size_t slot = NextServiceSlot();
        return slot;
    }
    std::vector<std::string> buildList_;
    std::vector<PendingLoad> pendingLoads_;
    std::deque<std::unique_ptr<BackgroundSceneLoad>> backgroundLoads_;
    bool quitRequested_ = false;
    std::unique_ptr<Scene> activeSceneOwned_, keptSceneOwned_, prototypeScene_;
    Scene* activeScene_ = nullptr;
    Scene* keptScene_ = nullptr;
    Scene* currentBuildScene_ = nullptr;
    int64_t nextRuntimeId_ = 0;
    bool inFrame_ = false;
    bool flushing_ = false;
    friend class Scene;
};

// ---- templates of GameObject and World ----------------------------------------------------

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    raw->hooks_ = Component::HooksOf<T>();
    AttachComponent(std::move(c));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->IsDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> r;
    for (auto& c : components_)
        if (!c->IsDestroying())
            if (auto* t = dynamic_cast<T*>(c.get())) r.push_back(t);
    return r;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform.children())
        if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> r;
    if (!includeInactive && !activeInHierarchy()) return r;
    for (T* t : GetComponents<T>()) r.push_back(t);
    for (Transform* ch : transform.children())
        for (T* t : ch->gameObject()->GetComponentsInChildren<T>(includeInactive)) r.push_back(t);
    return r;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

// A component already known to be a T; interfaces beside Component need the cross-cast.
template <class T>
T* AsType(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);
}

template <class T>
const std::vector<Component*>& World::ComponentsOfType() const {
    auto [it, added] = typeLists_.try_emplace(std::type_index(typeid(T)));
    TypeList& l = it->second;
    if (added) {
        typeListsOfClass_.clear();
        l.matches = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
        for (const ComponentEntry& e : components_)
            if (Listed(e) && l.matches(e.c)) l.list.push_back(e.c);
    }
    return l.list;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (Component* c : ComponentsOfType<T>())
        if (!c->IsDestroying() && c->gameObject()->scene() != prototypeScene_.get() && c->gameObject()->scene()->isLoaded &&
            (includeInactive || c->gameObject()->activeInHierarchy()))
            return AsType<T>(c);
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> r;
    for (Component* c : ComponentsOfType<T>())
        if (!c->IsDestroying() && c->gameObject()->scene() != prototypeScene_.get() && c->gameObject()->scene()->isLoaded &&
            (includeInactive || c->gameObject()->activeInHierarchy()))
            r.push_back(AsType<T>(c));
    return r;
}

}  // namespace ct
