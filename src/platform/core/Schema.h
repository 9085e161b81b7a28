// Reflection: each component class (and each plain record) describes its fields and operations
// once, in a static Describe(Schema<T>&). That table reads scene files, copies templates, calls
// operations by name (Invoke, messages, scripts, button bindings) and writes dumps.
//
//   void CarExplodable::Describe(Schema<CarExplodable>& s) {
//       s.Field("explosionEffect", &CarExplodable::explosionEffect);
//       s.Private("exploded", &CarExplodable::exploded);
//       s.Operation("Explode", &CarExplodable::Explode);
//   }
//   CT_COMPONENT(CarExplodable)
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <memory_resource>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "../math.h"
#include "Component.h"
#include "World.h"

namespace ct {

using Json = nlohmann::json;

// A broken scene or template file. The message names the file, the object and the field.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadContext {
    World& world;
    std::string file;
    std::string objectPath;
    std::string field;
    // Finds an object named by a path in the file being read ('/'-separated names from a root).
    std::function<GameObject*(const std::string&)> resolvePath;
    // Reference resolutions run once every object of the file exists.
    std::vector<std::function<void()>> fixups;
    [[noreturn]] void Fail(const std::string& what) const;
};

struct SaveContext {
    World& world;
};

// Maps originals to copies while a template is copied; references into the copied hierarchy are
// redirected, references outside it stay.
// A copy knows a handful of objects: a sorted list is cheaper to fill and read than a hash table.
struct CopyContext {
    explicit CopyContext(std::pmr::memory_resource* memory = std::pmr::get_default_resource()) : pairs_(memory) {}
    void Add(const Object* original, Object* copy) {
        pairs_.push_back({original, copy});
        sorted_ = false;
    }
    Object* Map(Object* o) const {
        if (!sorted_) {
            std::sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); });
            sorted_ = true;
        }
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), o,
                                   [](const auto& p, const Object* k) { return std::less<const Object*>()(p.first, k); });
        return it != pairs_.end() && it->first == o ? it->second : o;
    }
    void Reserve(size_t n) { pairs_.reserve(n); }

private:
    mutable std::pmr::vector<std::pair<const Object*, Object*>> pairs_;
    mutable bool sorted_ = true;
};

// Limits a file value must keep, checked on every number the field holds (each component of a
// vector, each element of a list) and on the length of a list.
struct FieldLimits {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minExclusive = false;  // min itself is refused (sizes that must be positive)
    bool nonZero = false;       // 0 is refused (scales, divisors)
    size_t maxCount = std::numeric_limits<size_t>::max();
    bool assetPath = false;  // names a file, which must resolve the way asset references do
};

struct FieldInfo {
    std::string name;
    std::string header;      // the inspector heading above this field, if any
    std::string tooltip;     // the inspector's hint on this field, if any
    bool isPrivate = false;  // not read from files; copied with templates
    FieldLimits limits;
    // The numbers the field holds and the length of a list field (0 for others), for the limits.
    std::function<void(const void*, std::vector<double>&)> numbers;
    std::function<size_t(const void*)> count;
    std::function<void(void*, const Json&, LoadContext&)> read;
    std::function<Json(const void*, SaveContext&)> write;
    std::function<void(void*, const void*, CopyContext&)> copy;
};

struct OperationInfo {
    std::string name;
    size_t arity = 0;
    std::vector<std::string> parameterTypes;  // for scripts: "Ref", "float", "Vec3"...
    std::function<void(void*, const std::vector<Json>&, LoadContext&)> call;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::function<std::unique_ptr<Component>()> create;  // null for records
    const FieldInfo* FindField(const std::string& n) const;
    const OperationInfo* FindOperation(const std::string& n) const;
};

// Process-wide table of registered types, filled before main() and read-only afterwards.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    TypeInfo& Add(const std::string& name, std::type_index t);
    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index t) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

template <class T, class = void>
struct Codec;

template <class F>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// The numbers a field value holds, for its limits.
template <class F>
void NumbersOf(const F& v, std::vector<double>& out) {
    if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) out.push_back(static_cast<double>(v));
    else if constexpr (std::is_same_v<F, Vec2>) out.insert(out.end(), {v.x, v.y});
    else if constexpr (std::is_same_v<F, Vec3>) out.insert(out.end(), {v.x, v.y, v.z});
    else if constexpr (std::is_same_v<F, Vec4>) out.insert(out.end(), {v.x, v.y, v.z, v.w});
    else if constexpr (IsVector<F>::value)
        for (const auto& e : v) NumbersOf(e, out);
}
template <class F>
size_t CountOf(const F& v) {
    if constexpr (IsVector<F>::value) return v.size();
    else return 0;
}

template <class T>
class Schema {
public:
    explicit Schema(TypeInfo& info) : info_(info) {}

    template <class F>
    Schema& Field(const std::string& name, F T::*member) {
        Add(name, member, false);
        return *this;
    }
    template <class F>
    Schema& Private(const std::string& name, F T::*member) {
        Add(name, member, true);
        return *this;
    }
    // Limits of the field described last; a file value outside them is a load error.
    Schema& Range(double min, double max) {
        info_.fields.back().limits.min = min;
        info_.fields.back().limits.max = max;
        return *this;
    }
    // Above 0 (a size, a duration that divides, a resolution).
    Schema& Positive() {
        info_.fields.back().limits.min = 0;
        info_.fields.back().limits.minExclusive = true;
        return *this;
    }
    Schema& NonZero() {
        info_.fields.back().limits.nonZero = true;
        return *this;
    }
    Schema& MaxCount(size_t n) {
        info_.fields.back().limits.maxCount = n;
        return *this;
    }
    // A string field naming a file that is opened later: checked at load like an asset reference.
    Schema& AssetPath() {
        info_.fields.back().limits.assetPath = true;
        return *this;
    }
    // The inspector heading shown above the next field.
    Schema& Header(const std::string& text) {
        pendingHeader_ = text;
        return *this;
    }
    // The inspector hint on the field described last.
    Schema& Tooltip(const std::string& text) {
        if (!info_.fields.empty()) info_.fields.back().tooltip = text;
        return *this;
    }
    template <class R, class... A>
    Schema& Operation(const std::string& name, R (T::*fn)(A...)) {
        AddOperation<R, A...>(name, [fn](T* self, A... a) { return (self->*fn)(std::forward<A>(a)...); });
        return *this;
    }
    template <class R, class... A>
    Schema& Operation(const std::string& name, R (T::*fn)(A...) const) {
        AddOperation<R, A...>(name, [fn](T* self, A... a) { return (self->*fn)(std::forward<A>(a)...); });
        return *this;
    }
    // Takes over the fields and operations of a described base class.
    template <class B>
    Schema& Inherit() {
        TypeInfo base;
        Schema<B> sb(base);
        B::Describe(sb);
        for (auto& f : base.fields) {
            FieldInfo g = f;
            g.numbers = [n = f.numbers](const void* o, std::vector<double>& out) { n(Up<B>(const_cast<void*>(o)), out); };
            g.count = [n = f.count](const void* o) { return n(Up<B>(const_cast<void*>(o))); };
            g.read = [r = f.read](void* o, const Json& j, LoadContext& c) { r(Up<B>(o), j, c); };
            g.write = [w = f.write](const void* o, SaveContext& c) { return w(Up<B>(const_cast<void*>(o)), c); };
            g.copy = [cp = f.copy](void* d, const void* s, CopyContext& c) { cp(Up<B>(d), Up<B>(const_cast<void*>(s)), c); };
            info_.fields.push_back(std::move(g));
        }
        for (auto& op : base.operations) {
            OperationInfo o = op;
            o.call = [cl = op.call](void* self, const std::vector<Json>& a, LoadContext& c) { cl(Up<B>(self), a, c); };
            info_.operations.push_back(std::move(o));
        }
        return *this;
    }

private:
    template <class B>
    static void* Up(void* o) { return static_cast<B*>(static_cast<T*>(o)); }

    template <class F>
    void Add(const std::string& name, F T::*member, bool isPrivate) {
        FieldInfo f;
        f.name = name;
        f.header = std::exchange(pendingHeader_, {});
        f.isPrivate = isPrivate;
        f.read = [member](void* o, const Json& j, LoadContext& c) { Codec<F>::Read(static_cast<T*>(o)->*member, j, c); };
        f.write = [member](const void* o, SaveContext& c) { return Codec<F>::Write(static_cast<const T*>(o)->*member, c); };
        f.copy = [member](void* d, const void* s, CopyContext& c) {
            Codec<F>::Copy(static_cast<T*>(d)->*member, static_cast<const T*>(s)->*member, c);
        };
        f.numbers = [member](const void* o, std::vector<double>& out) { NumbersOf(static_cast<const T*>(o)->*member, out); };
        f.count = [member](const void* o) { return CountOf(static_cast<const T*>(o)->*member); };
        info_.fields.push_back(std::move(f));
    }

    template <class R, class... A, class Fn>
    void AddOperation(const std::string& name, Fn fn) {
        OperationInfo op;
        op.name = name;
        op.arity = sizeof...(A);
        op.call = [fn](void* self, const std::vector<Json>& args, LoadContext& c) {
            CallWith<R, A...>(fn, static_cast<T*>(self), args, c, std::index_sequence_for<A...>{});
        };
        info_.operations.push_back(std::move(op));
    }

    template <class R, class... A, class Fn, size_t... I>
    static void CallWith(Fn& fn, T* self, const std::vector<Json>& args, LoadContext& c, std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> values{};
        (ReadArg<std::decay_t<A>>(std::get<I>(values), args, I, c), ...);
        if constexpr (std::is_same_v<R, Task>) {
            static_assert(std::is_base_of_v<Component, T>, "only components run sequences");
            self->StartCoroutine(fn(self, std::get<I>(values)...));
        } else {
            fn(self, std::get<I>(values)...);
        }
    }
    template <class V>
    static void ReadArg(V& v, const std::vector<Json>& args, size_t i, LoadContext& c) {
        if (i >= args.size()) return;  // missing arguments stay default
        Codec<V>::Read(v, args[i], c);
        // References inside arguments must be resolved before the call.
        for (auto& f : c.fixups) f();
        c.fixups.clear();
    }

    TypeInfo& info_;
    std::string pendingHeader_;
};

// Registers a component class at start-up: its factory and its Describe table.
template <class T>
bool RegisterComponent(const char* name) {
    TypeInfo& info = TypeRegistry::Get().Add(name, std::type_index(typeid(T)));
    info.create = [] {
        auto c = std::unique_ptr<Component>(new T());
        SetHooks(*c, Component::HooksOf<T>());
        return c;
    };
    if constexpr (requires(Schema<T>& s) { T::Describe(s); }) {
        Schema<T> s(info);
        T::Describe(s);
    }
    return true;
}

#define CT_COMPONENT(T) \
    static const bool ct_registered_##T [[maybe_unused]] = ::ct::RegisterComponent<T>(#T);

// Describe table of a plain record, built on first use.
template <class T>
const TypeInfo& RecordInfo() {
    static const TypeInfo info = [] {
        TypeInfo i;
        Schema<T> s(i);
        T::Describe(s);
        return i;
    }();
    return info;
}

// Reads one described field from its file form, as the scene loader does: private fields are
// refused and the field's limits checked. Throws LoadError naming the context's file, object and
// field.
void ReadDescribedField(const FieldInfo& f, void* obj, const Json& j, LoadContext& c);
void CheckFieldLimits(const FieldInfo& f, const void* obj, LoadContext& c);

// Calls an operation by name with JSON arguments. Returns false (and logs) when the component
// has no such operation.
bool CallOperation(Component* c, const std::string& operation, const std::vector<Json>& args = {});
// Sets a described field from its scene-file JSON form; throws LoadError on a bad value.
void SetField(Component* c, const std::string& field, const Json& value);
Json GetField(const Component* c, const std::string& field);

// ---- codecs ---------------------------------------------------------------------------------

std::string JsonTypeName(const Json& j);

template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& v, const Json& j, LoadContext& c) {
        if (!j.is_number()) c.Fail("expected a number, found " + JsonTypeName(j));
        double d = j.get<double>();
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_float()) {
                constexpr uint64_t hi = static_cast<uint64_t>(std::numeric_limits<T>::max());
                constexpr int64_t lo = static_cast<int64_t>(std::numeric_limits<T>::min());
                bool fits;
                if (j.is_number_unsigned()) {
                    fits = j.get<uint64_t>() <= hi;
                } else {
                    int64_t i = j.get<int64_t>();
                    fits = i >= lo && (i < 0 || static_cast<uint64_t>(i) <= hi);
                }
                if (!fits) c.Fail(j.dump() + " does not fit the field");
                v = j.get<T>();
                return;
            }
            // Only whole numbers in range: converting anything else is undefined.
            if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) && d <= static_cast<double>(std::numeric_limits<T>::max())))
                c.Fail(j.dump() + " does not fit the field");
            if (d != std::trunc(d)) c.Fail("expected an integer, found " + j.dump());
            v = static_cast<T>(d);
        } else {
            if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                c.Fail("expected a finite number, found " + j.dump());
            v = static_cast<T>(d);
        }
    }
    static Json Write(const T& v, SaveContext&) { return v; }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

template <>
struct Codec<bool> {
    static void Read(bool& v, const Json& j, LoadContext& c) {
        if (!j.is_boolean()) c.Fail("expected true or false, found " + JsonTypeName(j));
        v = j.get<bool>();
    }
    static Json Write(const bool& v, SaveContext&) { return v; }
    static void Copy(bool& d, const bool& s, CopyContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static void Read(std::string& v, const Json& j, LoadContext& c) {
        if (!j.is_string()) c.Fail("expected a string, found " + JsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, SaveContext&) { return v; }
    static void Copy(std::string& d, const std::string& s, CopyContext&) { d = s; }
};

void ReadFloats(float* out, int n, const Json& j, LoadContext& c, const char* what);
template <>
struct Codec<Vec2> {
    static void Read(Vec2& v, const Json& j, LoadContext& c) { ReadFloats(&v.x, 2, j, c, "[x, y]"); }
    static Json Write(const Vec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
    static void Copy(Vec2& d, const Vec2& s, CopyContext&) { d = s; }
};
template <>
struct Codec<Vec3> {
    static void Read(Vec3& v, const Json& j, LoadContext& c) { ReadFloats(&v.x, 3, j, c, "[x, y, z]"); }
    static Json Write(const Vec3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(Vec3& d, const Vec3& s, CopyContext&) { d = s; }
};
template <>
struct Codec<Vec4> {
    static void Read(Vec4& v, const Json& j, LoadContext& c) { ReadFloats(&v.x, 4, j, c, "[x, y, z, w]"); }
    static Json Write(const Vec4& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Copy(Vec4& d, const Vec4& s, CopyContext&) { d = s; }
};
// Rotations are written as Euler degrees [x, y, z].
template <>
struct Codec<Quat> {
    static void Read(Quat& v, const Json& j, LoadContext& c);
    static Json Write(const Quat& v, SaveContext&);
    static void Copy(Quat& d, const Quat& s, CopyContext&) { d = s; }
};
// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
    static void Read(Color& v, const Json& j, LoadContext& c);
    static Json Write(const Color& v, SaveContext&);
    static void Copy(Color& d, const Color& s, CopyContext&) { d = s; }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(std::vector<T>& v, const Json& j, LoadContext& c) {
        if (!j.is_array()) c.Fail("expected a list, found " + JsonTypeName(j));
        v.clear();
        v.resize(j.size());
        std::string base = c.field;
        for (size_t i = 0; i < j.size(); ++i) {
            c.field = base + "[" + std::to_string(i) + "]";
            Codec<T>::Read(v[i], j[i], c);
        }
        c.field = base;
    }
    static Json Write(const std::vector<T>& v, SaveContext& s) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::Write(e, s));
        return a;
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, CopyContext& c) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) Codec<T>::Copy(d[i], s[i], c);
    }
};

// Finds the object a reference path names and takes the part of it that T asks for.
Object* ResolveReferencePath(LoadContext& c, const std::string& path, std::type_index want,
                             const std::function<Object*(GameObject*)>& pick, const char* typeName);
std::string ReferencePath(const World& w, const Object* o);

template <class T>
struct Codec<Ref<T>> {
    static void Read(Ref<T>& v, const Json& j, LoadContext& c) {
        v = nullptr;
        if (j.is_null()) return;
        if (!j.is_string()) c.Fail("expected an object path or null, found " + JsonTypeName(j));
        std::string path = j.get<std::string>();
        if (!path.empty() && path[0] == '@') path.erase(0, 1);
        LoadContext* ctx = &c;
        std::string file = c.file, obj = c.objectPath, field = c.field;
        Ref<T>* target = &v;
        c.fixups.push_back([ctx, path, file, obj, field, target] {
            std::string saveObj = ctx->objectPath, saveField = ctx->field;
            ctx->objectPath = obj;
            ctx->field = field;
            Object* o = ResolveReferencePath(*ctx, path, std::type_index(typeid(T)), [](GameObject* go) -> Object* {
                if constexpr (std::is_same_v<T, GameObject>) return go;
                else if constexpr (std::is_same_v<T, Transform>) return &go->transform;
                else return go->GetComponent<T>();
            }, typeid(T).name());
            *target = Ref<T>(static_cast<T*>(o));
            ctx->objectPath = saveObj;
            ctx->field = saveField;
        });
    }
    static Json Write(const Ref<T>& v, SaveContext& s) {
        if (!v) return nullptr;
        return ReferencePath(s.world, v.get());
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, CopyContext& c) {
        T* p = s.get();
        d = p ? Ref<T>(static_cast<T*>(c.Map(p))) : Ref<T>();
    }
};

// Assets by path; "" or null for none.
template <class T>
struct Codec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static void Read(std::shared_ptr<T>& v, const Json& j, LoadContext& c) {
        v.reset();
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return;
        if (!j.is_string()) c.Fail("expected an asset path, found " + JsonTypeName(j));
        try {
            v = c.world.assets.Load<T>(j.get<std::string>());
        } catch (const std::exception& e) {
            c.Fail(std::string("cannot load '") + j.get<std::string>() + "': " + e.what());
        }
    }
    static Json Write(const std::shared_ptr<T>& v, SaveContext&) {
        if (!v) return nullptr;
        return v->assetPath;
    }
    static void Copy(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, CopyContext&) { d = s; }
};

template <>
struct Codec<Template> {
    static void Read(Template& v, const Json& j, LoadContext& c);
    static Json Write(const Template& v, SaveContext& s);
    static void Copy(Template& d, const Template& s, CopyContext& c);
};

// Plain records with their own Describe table: a JSON object of their fields.
void ReadRecord(const TypeInfo& info, void* obj, const Json& j, LoadContext& c);
Json WriteRecord(const TypeInfo& info, const void* obj, SaveContext& s);
void CopyRecord(const TypeInfo& info, void* d, const void* s, CopyContext& c);

template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Component, T> &&
                                 requires(Schema<T>& s) { T::Describe(s); }>> {
    static void Read(T& v, const Json& j, LoadContext& c) { ReadRecord(RecordInfo<T>(), &v, j, c); }
    static Json Write(const T& v, SaveContext& s) { return WriteRecord(RecordInfo<T>(), &v, s); }
    static void Copy(T& d, const T& s, CopyContext& c) { CopyRecord(RecordInfo<T>(), &d, &s, c); }
};

// Enumerations: by number, or by name when the type gives `EnumNames(T)` returning its names.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(T& v, const Json& j, LoadContext& c) {
        if (j.is_number_integer()) { v = static_cast<T>(j.get<int>()); return; }
        if constexpr (requires { EnumNames(T{}); }) {
            if (j.is_string()) {
                auto names = EnumNames(T{});
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == j.get<std::string>()) { v = static_cast<T>(i); return; }
                c.Fail("unknown value '" + j.get<std::string>() + "'");
            }
        }
        c.Fail("expected an enumeration value, found " + JsonTypeName(j));
    }
    static Json Write(const T& v, SaveContext&) {
        if constexpr (requires { EnumNames(T{}); }) {
            auto names = EnumNames(T{});
            size_t i = static_cast<size_t>(v);
            if (i < names.size()) return names[i];
        }
        return static_cast<int>(v);
    }
    static void Copy(T& d, const T& s, CopyContext&) { d = s; }
};

}  // namespace ct
