// Objects, handles and weak references.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace ct {

class World;
class GameObject;

// Index + generation into the world's object table. Index 0 is never used, so a zero handle is none.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

// Thrown when a script dereferences a reference to an object that is gone. The world catches it
// around every hook and logs it, so one broken script does not stop the frame.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of everything the world tracks by handle: game objects, transforms and components.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    World& world() const { return *world_; }
    Handle handle() const { return handle_; }
    // Stable for objects read from a scene file (same file and path, same id); spawned objects
    // get fresh negative ids.
    int64_t GetInstanceID() const { return instanceId_; }
    // True once Destroy() was called; the object stays readable until the end of the frame.
    bool IsDestroying() const { return destroying_; }

protected:
    friend class World;
    World* world_ = nullptr;
    Handle handle_{};
    int64_t instanceId_ = 0;
    bool destroying_ = false;
    double removalDue_ = 1e300;  // the earliest delayed removal asked for, if any
};

Object* ResolveHandle(const World* world, Handle h);

// Weak handle. Reads as none once the object has been removed (end of the frame of its Destroy),
// so `if (ref)` and `ref == nullptr` are the liveness test. Never hold a raw pointer across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            const Object* o = p;
            world_ = &o->world();
            handle_ = o->handle();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const {
        Object* o = ResolveHandle(world_, handle_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const {
        T* p = get();
        if (!p) throw MissingReferenceError("reference to an object that does not exist");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& o) const { return static_cast<const void*>(get()) == static_cast<const void*>(o.get()); }
    bool operator==(const T* p) const { return get() == p; }
    Handle handle() const { return handle_; }
    World* worldPtr() const { return world_; }

private:
    World* world_ = nullptr;
    Handle handle_{};
};

// Casts a reference to a derived type; none when the object is of another type.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace ct
