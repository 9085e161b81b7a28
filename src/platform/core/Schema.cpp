/*
 * Turns JSON into live field values and back, and calls component operations by name, all driven
 * by the tables held in a process-wide registry. Records and lists recurse through the codecs,
 * with one load context carrying the file, object and field names used in error messages.
 * References are not looked up while reading: each queues a fixup in that context, and whoever
 * owns the context runs the fixups once the objects exist. Loading reports problems by throwing
 * LoadError, while calling an operation logs them and returns false.
 */
#include "Schema.h"

#include <cstdio>

#include "Event.h"
#include "SceneLoader.h"

namespace ct {

// Builds the message from the outside in and leaves out parts that are empty, for example "a.json:
// object 'Car': field 'speed': expected a number". It always throws, so callers carry on as if the
// check had passed.
void LoadContext::Fail(const std::string& what) const {
    std::string msg = file.empty() ? std::string("<unknown file>") : file;
    if (!objectPath.empty()) msg += ": object '" + objectPath + "'";
    if (!field.empty()) msg += ": field '" + field + "'";
    msg += ": " + what;
    throw LoadError(msg);
}

TypeRegistry& TypeRegistry::Get() {
    // A function-local static is constructed on first use, so components registering from static
    // initializers in other source files find it ready whatever order those run in.
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::Add(const std::string& name, std::type_index t) {
    auto& slot = byName_[name];
    // The entry lives on the heap, so its address stays fixed as the map grows; byType_ and the
    // callers of Find hold plain pointers to it.
    if (!slot) slot = std::make_unique<TypeInfo>();
    slot->name = name;
    byType_[t] = slot.get();
    return *slot;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> r;
    for (auto& [n, i] : byName_) r.push_back(i.get());
    return r;
}

// The pointer refers into the fields vector, so it holds only while no further field is added to
// the type.
const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(const std::string& n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number (" + j.dump() + ")";
        case Json::value_t::string: return "a string (" + j.dump() + ")";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

// Needs `out` to have room for n floats; callers pass the address of a vector's first member and
// rely on the others following it in memory. The length is checked before anything is written, but
// a non-number later in the list throws with the earlier elements already stored.
void ReadFloats(float* out, int n, const Json& j, LoadContext& c, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) c.Fail(std::string("expected ") + what + ", found " + JsonTypeName(j));
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) c.Fail(std::string("expected ") + what + " of numbers");
        out[i] = j[static_cast<size_t>(i)].get<float>();
    }
}

void Codec<Quat>::Read(Quat& v, const Json& j, LoadContext& c) {
    // The length picks the form: four numbers are a raw quaternion, normalized because a file may
    // hold one that is not unit length, and anything else must be three Euler angles. Write
    // produces only the Euler form.
    if (j.is_array() && j.size() == 4) {
        float q[4];
        ReadFloats(q, 4, j, c, "[x, y, z, w]");
        v = Quat{q[0], q[1], q[2], q[3]}.Normalized();
        return;
    }
    Vec3 e;
    ReadFloats(&e.x, 3, j, c, "Euler angles [x, y, z]");
    v = Quat::Euler(e);
}

Json Codec<Quat>::Write(const Quat& v, SaveContext&) {
    Vec3 e = v.EulerAngles();
    return Json::array({e.x, e.y, e.z});
}

static int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

void Codec<Color>::Read(Color& v, const Json& j, LoadContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {0, 0, 0, 1};
            bool ok = true;
            // Each step takes one pair of digits after the '#', so i / 2 is the channel. "#FF8000"
            // runs with i = 0, 2, 4 and gives 255/255 = 1, 128/255 = about 0.502, and 0; alpha
            // keeps its preset 1 unless a fourth pair is present.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) { ok = false; break; }
                ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) { v = {ch[0], ch[1], ch[2], ch[3]}; return; }
        }
        c.Fail("expected a colour \"#RRGGBB\" or [r, g, b, a], found " + j.dump());
    }
    if (j.is_array() && j.size() == 3) {
        float ch[3];
        ReadFloats(ch, 3, j, c, "[r, g, b]");
        v = {ch[0], ch[1], ch[2], 1};
        return;
    }
    float ch[4];
    ReadFloats(ch, 4, j, c, "[r, g, b, a]");
    v = {ch[0], ch[1], ch[2], ch[3]};
}

Json Codec<Color>::Write(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }

Object* ResolveReferencePath(LoadContext& c, const std::string& path, std::type_index, const std::function<Object*(GameObject*)>& pick,
                             const char* typeName) {
    // Without a resolver, as in calls made at run time, the path is looked up among the objects of
    // the world instead of those of a file.
    GameObject* go = c.resolvePath ? c.resolvePath(path) : c.world.FindByPath(path);
    if (!go) c.Fail("no object at path '" + path + "'");
    Object* o = pick(go);
    if (!o) c.Fail("object '" + path + "' has no component of the field's type (" + typeName + ")");
    return o;
}

// A component is written as the path of its object, so which component it was is not recorded;
// reading takes the first of the field's type. Null, or an Object of another kind, gives an empty
// string.
std::string ReferencePath(const World& w, const Object* o) {
    if (auto* go = dynamic_cast<const GameObject*>(o)) return w.PathOf(go);
    if (auto* t = dynamic_cast<const Transform*>(o)) return w.PathOf(t->gameObject());
    if (auto* c = dynamic_cast<const Component*>(o)) return w.PathOf(c->gameObject());
    return {};
}

void Codec<Template>::Read(Template& v, const Json& j, LoadContext& c) {
    v = Template();
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return;
    if (!j.is_string()) c.Fail("expected a template path, found " + JsonTypeName(j));
    std::string p = j.get<std::string>();
    if (!p.empty() && p[0] == '@') {
        // A live object of this file used as the template.
        Template* target = &v;
        LoadContext* ctx = &c;
        std::string obj = c.objectPath, field = c.field;
        std::string path = p.substr(1);
        // The lambda keeps raw pointers to the context and to the destination, so both must stay
        // at the same address until the fixups have run. The object and field names are copied
        // because the context will have moved on by then; they are put back only to word the
        // error.
        c.fixups.push_back([ctx, path, obj, field, target] {
            GameObject* go = ctx->resolvePath ? ctx->resolvePath(path) : ctx->world.FindByPath(path);
            if (!go) {
                ctx->objectPath = obj;
                ctx->field = field;
                ctx->Fail("no object at path '" + path + "'");
            }
            *target = Template(go);
        });
        return;
    }
    try {
        v = Template(c.world.assets.Load<TemplateAsset>(p));
    } catch (const LoadError&) {
        // A LoadError from inside the template already names its own file, object and field, so it
        // passes through unwrapped.
        throw;
    } catch (const std::exception& e) {
        c.Fail("cannot load template '" + p + "': " + e.what());
    }
}

Json Codec<Template>::Write(const Template& v, SaveContext& s) {
    if (v.asset()) return v.asset()->assetPath;
    if (v.original()) return "@" + s.world.PathOf(v.original().get());
    return nullptr;
}

void Codec<Template>::Copy(Template& d, const Template& s, CopyContext& c) {
    // An original inside the copied hierarchy becomes its counterpart in the copy; Map returns any
    // other object unchanged, so outside originals stay shared.
    if (GameObject* o = s.original().get()) d = Template(static_cast<GameObject*>(c.Map(o)));
    else d = s;
}

void ReadDescribedField(const FieldInfo& f, void* obj, const Json& j, LoadContext& c) {
    if (f.isPrivate) c.Fail("a private field cannot be set from a file");
    f.read(obj, j, c);
}

// Members whose keys are absent keep their current values. Nested names build up a path, so key
// "count" read under field "waves[2]" is reported as "waves[2].count".
void ReadRecord(const TypeInfo& info, void* obj, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.Fail("expected an object of fields, found " + JsonTypeName(j));
    std::string base = c.field;
    for (auto& [k, val] : j.items()) {
        const FieldInfo* f = info.FindField(k);
        c.field = base.empty() ? k : base + "." + k;
        if (!f) c.Fail("unknown field");
        ReadDescribedField(*f, obj, val, c);
    }
    // The caller's field name is restored so that its later errors do not carry the last key read
    // here.
    c.field = base;
}

Json WriteRecord(const TypeInfo& info, const void* obj, SaveContext& s) {
    Json o = Json::object();
    for (auto& f : info.fields) o[f.name] = f.write(obj, s);
    return o;
}

void CopyRecord(const TypeInfo& info, void* d, const void* s, CopyContext& c) {
    for (auto& f : info.fields) f.copy(d, s, c);
}

// The empty resolver makes reference arguments resolve against the live world, and "<call>" stands
// where a file name would be in messages.
static LoadContext CallContext(Component* c, const std::string& what) {
    LoadContext ctx{c->world(), "<call>", c->world().PathOf(c->gameObject()), what, {}, {}};
    return ctx;
}

bool CallOperation(Component* c, const std::string& operation, const std::vector<Json>& args) {
    if (!c) return false;
    const TypeInfo* info = c->typeInfo();
    const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    if (!op) {
        c->world().log.Warning("Trying to call " + c->typeName() + "." + operation + " on '" + c->gameObject()->name +
                               "': no such operation");
        return false;
    }
    LoadContext ctx = CallContext(c, operation);
    try {
        // The number of arguments is not checked here: missing ones keep their default value and
        // extra ones are ignored.
        op->call(c, args, ctx);
    } catch (const LoadError& e) {
        c->world().log.Error(std::string("Bad arguments for ") + c->typeName() + "." + operation + ": " + e.what());
        return false;
    }
    return true;
}

void SetField(Component* c, const std::string& field, const Json& value) {
    LoadContext ctx = CallContext(c, field);
    const TypeInfo* info = c->typeInfo();
    const FieldInfo* f = info ? info->FindField(field) : nullptr;
    if (!f) ctx.Fail("unknown field of " + c->typeName());
    f->read(c, value, ctx);
    // No loader will run these fixups, and they point at the local context, so they must run
    // before returning. Doing it before OnValidate lets the component see the resolved reference.
    for (auto& fx : ctx.fixups) fx();
    c->OnValidate();
}

Json GetField(const Component* c, const std::string& field) {
    const TypeInfo* info = c->typeInfo();
    const FieldInfo* f = info ? info->FindField(field) : nullptr;
    // An unknown field gives JSON null, the same result as an empty reference.
    if (!f) return nullptr;
    SaveContext s{c->world()};
    return f->write(c, s);
}

// ---- bound calls ------------------------------------------------------------------------------

void BoundCall::Invoke(World& w, const std::vector<Json>& eventArgs) const {
    GameObject* go = target.get();
    // A target that no longer exists makes the call do nothing, without a warning.
    if (!go) return;
    for (auto& cp : go->components()) {
        Component* c = cp.get();
        if (c->IsDestroying() || c->typeName() != component) continue;
        // Stored arguments replace the event's, even when the stored list is empty. Only the first
        // live component with this exact type name is called, and returning at once means the
        // component list is not walked further after an operation that may have changed it.
        CallOperation(c, operation, hasArgs ? args : eventArgs);
        return;
    }
    w.log.Warning("Bound call: '" + w.PathOf(go) + "' has no " + component + " for " + operation);
}

void Codec<BoundCall>::Read(BoundCall& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.Fail("expected {\"target\", \"component\", \"operation\"}, found " + JsonTypeName(j));
    std::string base = c.field;
    for (const char* key : {"target", "component", "operation"})
        if (!j.contains(key)) c.Fail(std::string("bound call without \"") + key + "\"");
    c.field = base + ".target";
    // The target is only queued for resolution here, so the checks below test the component and
    // operation names against the registry, not against the target object.
    Codec<Ref<GameObject>>::Read(v.target, j["target"], c);
    c.field = base + ".component";
    Codec<std::string>::Read(v.component, j["component"], c);
    if (!TypeRegistry::Get().Find(v.component)) c.Fail("unknown component type '" + v.component + "'");
    c.field = base + ".operation";
    Codec<std::string>::Read(v.operation, j["operation"], c);
    if (!TypeRegistry::Get().Find(v.component)->FindOperation(v.operation))
        c.Fail(v.component + " has no operation '" + v.operation + "'");
    v.hasArgs = j.contains("args");
    v.args.clear();
    if (v.hasArgs) {
        if (!j["args"].is_array()) c.Fail("\"args\" must be a list");
        // Arguments stay as raw JSON and are converted at each call, so a value of the wrong type
        // shows up when the call is invoked, not at load.
        for (auto& a : j["args"]) v.args.push_back(a);
    }
    c.field = base;
}

Json Codec<BoundCall>::Write(const BoundCall& v, SaveContext& s) {
    Json o = {{"target", Codec<Ref<GameObject>>::Write(v.target, s)}, {"component", v.component}, {"operation", v.operation}};
    if (v.hasArgs) o["args"] = v.args;
    return o;
}

void Codec<BoundCall>::Copy(BoundCall& d, const BoundCall& s, CopyContext& c) {
    d = s;
    // The plain assignment leaves the target on the original object; this redirects it when that
    // object was copied too.
    Codec<Ref<GameObject>>::Copy(d.target, s.target, c);
}

}  // namespace ct
