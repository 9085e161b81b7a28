/*
 * Turns JSON scene and template documents into object hierarchies, and copies finished
 * hierarchies. Documents are parsed with a depth limit; Builder then creates each described
 * object, applies its common values, components and overrides, and builds or queues its children.
 * Fixups recorded on the way run in Finish, once every object of the file exists. SceneBuild
 * spreads the work over steps, one queued object per BuildNext, while TemplateAsset builds in one
 * go in the prototype scene. The chain of files being read and the nesting depth live in the
 * world's assets, so nested builders share them.
 */
#include "SceneLoader.h"

#include <array>
#include <deque>
#include <fstream>
#include <memory_resource>
#include <set>
#include <sstream>

namespace ct {

namespace {

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

// Keeps 62 bits of the hash, so an id is never negative and cannot meet the negative ids of
// spawned objects. A result of 0 becomes 1, since 0 is what an Object holds before it gets an id.
// Changing the key format or the hash changes the ids of all loaded objects.
int64_t StableId(const std::string& key) {
    int64_t id = static_cast<int64_t>(Fnv1a(key) & 0x3FFFFFFFFFFFFFFFull);
    return id == 0 ? 1 : id;
}

// Objects nest at most this deep, template instances and template files included: the builder
// recurses once per level, so outside data must not be able to drive it further.
constexpr int MAX_NESTING = 256;
// JSON nesting allowed in a file: each object level takes two (the object and its list of
// children), and field values a few more.
constexpr int MAX_JSON_DEPTH = 2 * MAX_NESTING + 64;

// A key outside these sets fails the load, so a misspelt one is not silently dropped. "comment" is
// accepted and never read.
const std::set<std::string> OBJECT_KEYS = {"name",  "tag",        "layer",    "active",   "position",  "rotation",
                                           "scale", "components", "children", "template", "overrides", "comment"};
// No "name", "components" or "children" here: an override changes parts the instance already has,
// and cannot rename them or add to them.
const std::set<std::string> OVERRIDE_KEYS = {"path",  "tag",  "layer",   "active", "position", "rotation",
                                             "scale", "type", "enabled", "fields", "comment"};
const std::set<std::string> COMPONENT_KEYS = {"type", "enabled", "fields", "comment"};

// A file on the chain of files being read, for as long as it is read. A file already on the chain
// includes itself.
class ReadingFile {
public:
    ReadingFile(World& w, const std::string& name) : state_(w.assets.reading) {
        std::string full = w.assets.Resolve(name);
        // Files are compared by resolved name, the message uses the names as written: a including
        // b including a reports "a -> b -> a". The throw comes before the push, and a constructor
        // that throws runs no destructor, so the chain stays balanced.
        for (const auto& f : state_.files)
            if (f.full == full) {
                std::string chain;
                for (const auto& g : state_.files) chain += g.name + " -> ";
                throw LoadError(name + ": the template includes itself: " + chain + name);
            }
        state_.files.push_back({name, full});
    }
    ~ReadingFile() { state_.files.pop_back(); }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;

private:
    ReadingState& state_;
};

// One more level of objects for as long as one is built.
class NestingLevel {
public:
    NestingLevel(World& w, const LoadContext& ctx) : state_(w.assets.reading) {
        // Tested before the increment: at depth 255 one more level is allowed, at 256 it fails
        // with the count untouched.
        if (state_.depth >= MAX_NESTING) ctx.Fail("objects nest deeper than " + std::to_string(MAX_NESTING) + " levels");
        ++state_.depth;
    }
    ~NestingLevel() { --state_.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    ReadingState& state_;
};

// Builds objects from descriptions. One builder per file: references in a file are resolved
// against that file's objects once all of them exist.
class Builder {
public:
    Builder(World& w, std::string file, std::string idBase) : w_(w), ctx_{w, file, {}, {}, {}, {}}, idBase_(std::move(idBase)) {
        // The lambda holds this builder's address, so a Builder must stay where it was
        // constructed; copying or moving one would leave the path lookup pointing at the old
        // object.
        ctx_.resolvePath = [this](const std::string& p) { return Resolve(p); };
    }

    // An object still to build: its description, its place in the file, its parent, and how many
    // levels of objects stand above it.
    struct Pending {
        const Json* desc;
        std::string indexPath;
        Transform* parent;
        int depth = 0;
    };

    // Builds one object (a template instance whole) and its children; with `later`, the children
    // are handed back to be built afterwards, in the same order.
    GameObject* Build(const Json& desc, const std::string& indexPath, Transform* parent, std::vector<Pending>* later = nullptr) {
        // Until the name is known, errors are reported against the parent. The description's type
        // is checked first, because the lookups below need an object.
        ctx_.objectPath = parent ? w_.PathOf(parent->gameObject()) : "";
        ctx_.field = "";
        if (!desc.is_object()) ctx_.Fail("expected an object description, found " + JsonTypeName(desc));
        NestingLevel level(w_, ctx_);
        std::string name = "GameObject";
        if (desc.contains("name")) {
            ctx_.field = "name";
            name = String(desc["name"]);
        }
        std::string path = parent ? w_.PathOf(parent->gameObject()) + "/" + name : name;
        ctx_.objectPath = path;
        CheckKeys(desc, OBJECT_KEYS);
        ctx_.field = "";
        GameObject* go = nullptr;
        if (desc.contains("template")) {
            ctx_.field = "template";
            std::string tfile = String(desc["template"]);
            // The instance's place goes into the id base, so two instances of one template get
            // different ids. With base "s.json", index path "0/1" and template "t.json", the inner
            // root's key is "s.json#0/1>t.json#0".
            Builder inner(w_, tfile, idBase_ + "#" + indexPath + ">" + tfile);
            try {
                Json tdoc = ReadSceneDocument(w_, tfile);
                ReadingFile reading(w_, tfile);
                const Json& tobj = tdoc.is_object() && tdoc.contains("object") ? tdoc["object"] : tdoc;
                // Runs the template's own fixups as well, so its references are resolved among its
                // own objects before the instance is renamed or joined to a parent. The instance
                // takes two nesting levels, one for this call and one for the inner root.
                go = inner.BuildRoot(tobj);
            } catch (const std::exception& e) {
                // The inner roots are not yet attached to anything here, so this builder's own
                // cleanup would not reach them. Failing again through this context adds the place
                // of the instance to the template's message.
                for (GameObject* r : inner.roots()) w_.RemoveUnbuilt(r);
                ctx_.Fail(e.what());
            }
            if (parent) go->transform.SetParent(parent, false);
            else roots_.push_back(go);
            if (desc.contains("name")) go->name = name;
            // Without a "name" the instance keeps the template's name, so the path worked out
            // above from the default "GameObject" may not fit and is taken again from the object
            // itself.
            path = w_.PathOf(go);
            ctx_.objectPath = path;
        } else {
            if (desc.contains("overrides")) {
                ctx_.field = "overrides";
                ctx_.Fail("only a template instance has overrides");
            }
            go = w_.CreateGameObject(name, parent);
            // The ids come from the position in the file, not from the name: renaming an object
            // keeps its id, while inserting a sibling before it shifts it. Template instances got
            // theirs from the inner builder.
            w_.SetInstanceId(go, StableId(idBase_ + "#" + indexPath));
            w_.SetInstanceId(&go->transform, StableId(idBase_ + "#" + indexPath + "/transform"));
            if (!parent) roots_.push_back(go);
        }
        ApplyCommon(go, desc);
        if (desc.contains("components")) {
            ctx_.field = "components";
            const Json& list = desc["components"];
            if (!list.is_array()) ctx_.Fail("expected a list of components");
            // Numbering continues after the components a template brought along: if it has two,
            // the first one added here gets the key ending in "/c2".
            size_t base = go->components().size();
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& cd = list[i];
                ctx_.objectPath = path;
                ctx_.field = "components[" + std::to_string(i) + "]";
                if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) ctx_.Fail("a component needs a \"type\"");
                CheckKeys(cd, COMPONENT_KEYS);
                std::string type = cd["type"].get<std::string>();
                const TypeInfo* info = TypeRegistry::Get().Find(type);
                ctx_.field = "type";
                if (!info || !info->create) ctx_.Fail("unknown component type '" + type + "'");
                Component* c = go->AddComponentByName(type);
                w_.SetInstanceId(c, StableId(idBase_ + "#" + indexPath + "/c" + std::to_string(base + i)));
                ApplyComponent(c, cd, path);
            }
        }
        // Overrides come after the added components and before the added children, so they can
        // change the former but not find the latter.
        if (desc.contains("overrides")) {
            ctx_.field = "overrides";
            const Json& list = desc["overrides"];
            if (!list.is_array()) ctx_.Fail("expected a list of overrides");
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& ov = list[i];
                ctx_.objectPath = path;
                ctx_.field = "overrides[" + std::to_string(i) + "]";
                if (!ov.is_object()) ctx_.Fail("expected an override object, found " + JsonTypeName(ov));
                CheckKeys(ov, OVERRIDE_KEYS);
                std::string sub;
                if (ov.contains("path")) {
                    ctx_.field = "path";
                    sub = String(ov["path"]);
                }
                // An override without a path, or with an empty one, applies to the root of the
                // instance.
                Transform* t = sub.empty() ? &go->transform : go->transform.Find(sub);
                if (!t) ctx_.Fail("no part '" + sub + "' in the template instance");
                GameObject* target = t->gameObject();
                ctx_.objectPath = w_.PathOf(target);
                ApplyCommon(target, ov);
                if (ov.contains("type")) {
                    ctx_.field = "type";
                    std::string type = String(ov["type"]);
                    Component* c = nullptr;
                    // With several components of the same type, the first one is overridden.
                    for (auto& cp : target->components())
                        if (cp->typeName() == type) { c = cp.get(); break; }
                    if (!c) ctx_.Fail("no component '" + type + "' to override");
                    ApplyComponent(c, ov, w_.PathOf(target));
                } else if (ov.contains("fields") || ov.contains("enabled")) {
                    ctx_.field = ov.contains("fields") ? "fields" : "enabled";
                    ctx_.Fail("an override of a component needs its \"type\"");
                }
            }
        }
        if (desc.contains("children")) {
            ctx_.objectPath = path;
            ctx_.field = "children";
            const Json& list = desc["children"];
            if (!list.is_array()) ctx_.Fail("expected a list of children");
            // Children from a template keep the lower numbers: with three of them under "0", the
            // first child added here gets index path "0/3".
            size_t base = go->transform.childCount();
            for (size_t i = 0; i < list.size(); ++i) {
                std::string childPath = indexPath + "/" + std::to_string(base + i);
                // The entry points into the document, which must stay alive and unchanged until
                // the child is built. The depth stored already counts this object, because its
                // NestingLevel is still in force.
                if (later) later->push_back({&list[i], childPath, &go->transform, w_.assets.reading.depth});
                else Build(list[i], childPath, &go->transform);
            }
        }
        return go;
    }

    GameObject* BuildRoot(const Json& desc) {
        GameObject* go = Build(desc, "0", nullptr);
        Finish();
        return go;
    }

    void Finish() {
        // Fixups run in the order they were recorded. Clearing them afterwards means a second call
        // has nothing left to repeat.
        for (size_t i = 0; i < ctx_.fixups.size(); ++i) ctx_.fixups[i]();
        ctx_.fixups.clear();
    }

    const std::vector<GameObject*>& roots() const { return roots_; }
    LoadContext& ctx() { return ctx_; }

private:
    std::string String(const Json& j) {
        if (!j.is_string()) ctx_.Fail("expected a string, found " + JsonTypeName(j));
        return j.get<std::string>();
    }

    void CheckKeys(const Json& d, const std::set<std::string>& known) {
        for (auto& [k, v] : d.items()) {
            (void)v;
            if (!known.count(k)) {
                ctx_.field = k;
                ctx_.Fail("unknown key");
            }
        }
    }

    void ApplyCommon(GameObject* go, const Json& d) {
        auto field = [&](const char* k) { ctx_.field = k; };
        if (d.contains("tag")) {
            field("tag");
            go->SetTag(String(d["tag"]));
        }
        if (d.contains("layer")) {
            field("layer");
            const Json& l = d["layer"];
            // A layer is a bit position in a 32-bit mask, hence 0 to 31. The range is tested at 64
            // bits before narrowing, so a huge number cannot wrap into a valid layer; 32, -1 and
            // 2.0 all end in the error.
            if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32) go->SetLayer(static_cast<int>(l.get<int64_t>()));
            else if (l.is_number_unsigned() && l.get<uint64_t>() < 32) go->SetLayer(static_cast<int>(l.get<uint64_t>()));
            else if (l.is_string() && LayerFromName(l.get<std::string>()) >= 0) go->SetLayer(LayerFromName(l.get<std::string>()));
            else ctx_.Fail("expected a layer number 0-31 or a layer name, found " + JsonTypeName(l));
        }
        if (d.contains("active")) {
            field("active");
            if (!d["active"].is_boolean()) ctx_.Fail("expected true or false");
            go->SetActiveSelfUnbuilt(d["active"].get<bool>());
        }
        if (d.contains("position")) {
            field("position");
            Vec3 p;
            Codec<Vec3>::Read(p, d["position"], ctx_);
            go->transform.SetLocalPosition(p);
        }
        if (d.contains("rotation")) {
            field("rotation");
            Quat q;
            Codec<Quat>::Read(q, d["rotation"], ctx_);
            go->transform.SetLocalRotation(q);
        }
        if (d.contains("scale")) {
            field("scale");
            Vec3 s;
            // A single number scales all axes alike: 2 gives (2, 2, 2).
            if (d["scale"].is_number()) {
                float f = 0;
                Codec<float>::Read(f, d["scale"], ctx_);
                s = {f, f, f};
            } else {
                Codec<Vec3>::Read(s, d["scale"], ctx_);
            }
            // A zero scale cannot be undone: nothing below it could be placed or hit.
            if (s.x == 0 || s.y == 0 || s.z == 0) ctx_.Fail("a scale must not be 0");
            go->transform.SetLocalScale(s);
        }
    }

    // Serves new components and overrides alike: a key that is absent leaves the component's
    // present value alone.
    void ApplyComponent(Component* c, const Json& cd, const std::string& path) {
        ctx_.objectPath = path;
        if (cd.contains("enabled")) {
            ctx_.field = c->typeName() + ".enabled";
            if (!cd["enabled"].is_boolean()) ctx_.Fail("expected true or false");
            c->SetEnabled(cd["enabled"].get<bool>());
        }
        if (cd.contains("fields")) ReadComponentFields(c, cd["fields"], ctx_);
    }

    // Drops one leading slash, then matches the first part against the root names and looks up the
    // rest below that root: "/Car/Wheel" finds Wheel under the root Car. Empty or "." means the
    // first root. Among roots of the same name, one that lacks the rest is passed over for the
    // next. Gives null when nothing matches.
    GameObject* Resolve(const std::string& rawPath) {
        std::string p = rawPath;
        if (!p.empty() && p[0] == '/') p.erase(0, 1);
        if (p.empty() || p == ".") return roots_.empty() ? nullptr : roots_.front();
        size_t slash = p.find('/');
        std::string first = p.substr(0, slash);
        for (GameObject* r : roots_) {
            if (!r || r->name != first) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->transform.Find(p.substr(slash + 1))) return t->gameObject();
        }
        // In a template file paths may also start below the root.
        if (roots_.size() == 1 && roots_[0])
            if (Transform* t = roots_[0]->transform.Find(p)) return t->gameObject();
        return nullptr;
    }

    World& w_;
    LoadContext ctx_;
    std::string idBase_;
    std::vector<GameObject*> roots_;
};

// Anything but a LoadError escaping the builder (a library's exception, memory) still becomes a
// load error that names the file.
template <class Fn>
auto NamingTheFile(const std::string& file, Fn fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const LoadError&) {
        throw;
    } catch (const std::exception& e) {
        throw LoadError(file + ": " + e.what());
    }
}

}  // namespace

// The field is set to "Type.key" before each read, so a failure names both. A component without
// type info has no known fields, so any key fails; an empty object changes nothing.
void ReadComponentFields(Component* c, const Json& fields, LoadContext& ctx) {
    if (!fields.is_object()) {
        ctx.field = c->typeName();
        ctx.Fail("\"fields\" must be an object");
    }
    const TypeInfo* info = c->typeInfo();
    for (auto& [k, v] : fields.items()) {
        ctx.field = c->typeName() + "." + k;
        const FieldInfo* f = info ? info->FindField(k) : nullptr;
        if (!f) ctx.Fail("unknown field");
        ReadDescribedField(*f, c, v, ctx);
    }
}

bool ParseSceneJson(const std::string& text, Json& out) {
    try {
        // The callback only watches the depth, and returning true keeps each value. If parsing
        // throws, the assignment never happens and out keeps its old value.
        out = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > MAX_JSON_DEPTH) throw LoadError("too deep");
            return true;
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Json ReadSceneDocument(World& w, const std::string& path) {
    // Prefetched documents are looked up by the path as written, before it is resolved, and a hit
    // is returned as a copy without touching the disk.
    if (const auto* docs = w.assets.prefetchedDocuments)
        if (auto it = docs->find(path); it != docs->end()) return it->second;
    std::string full;
    try {
        full = w.assets.Resolve(path);
    } catch (const AssetError& e) {
        throw LoadError(path + ": " + e.what());
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return Json::parse(ss.str(), [](int depth, Json::parse_event_t, Json&) {
            // Thrown from inside the parser and caught below, where the file's name is put in
            // front.
            if (depth > MAX_JSON_DEPTH) throw LoadError("values nest deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
            return true;
        });
    } catch (const Json::exception& e) {
        throw LoadError(path + ": not valid JSON: " + e.what());
    } catch (const LoadError& e) {
        throw LoadError(path + ": " + e.what());
    }
}

// The file name doubles as the id base, so the first top-level object of "s.json" has the key
// "s.json#0".
struct SceneBuild::State {
    State(World& w, std::string file) : b(w, file, file) {}
    Builder b;
    std::deque<Builder::Pending> todo;  // depth first, as a recursive build goes
    size_t total = 0;
};

namespace {
// Counts the object itself plus its descendants in the description: one with two plain children
// gives 3.
size_t CountObjects(const Json& desc) {
    size_t n = 1;
    if (desc.is_object() && !desc.contains("template") && desc.contains("children") && desc["children"].is_array())
        for (const auto& c : desc["children"]) n += CountObjects(c);
    return n;
}
}  // namespace

// Checks the document's outline and queues the top-level objects; nothing is built yet, so a throw
// here leaves no objects behind.
SceneBuild::SceneBuild(World& w, Json doc, std::string file, Scene& scene)
    : w_(w), doc_(std::move(doc)), file_(std::move(file)), scene_(scene), state_(std::make_unique<State>(w, file_)) {
    if (!doc_.is_object() || !doc_.contains("objects") || !doc_["objects"].is_array())
        throw LoadError(file_ + ": a scene file is {\"objects\": [...]}");
    for (auto& [k, v] : doc_.items()) {
        (void)v;
        if (k != "objects" && k != "comment") throw LoadError(file_ + ": unknown key '" + k + "'");
    }
    for (size_t i = 0; i < doc_["objects"].size(); ++i) {
        // Queued entries point into doc_, so it must not be changed or replaced while the build
        // runs. Top-level objects have no parent and start at depth 0.
        state_->todo.push_back({&doc_["objects"][i], std::to_string(i), nullptr});
        state_->total += CountObjects(doc_["objects"][i]);
    }
}

SceneBuild::~SceneBuild() {
    if (!finished_) Abort();
}

size_t SceneBuild::total() const { return state_ ? state_->total : 0; }

// Removes what was built so far, root by root, and drops the queue with its pointers into the
// document. A second call does nothing, and later steps find no state and build nothing.
void SceneBuild::Abort() {
    if (!state_) return;
    for (GameObject* r : state_->b.roots()) w_.RemoveUnbuilt(r);
    state_.reset();
}

// Runs one step with the target scene as the world's build scene and this file on the reading
// chain, so a template that includes the scene file is caught. Both are undone after each step,
// since other loads may run between steps. Any exception puts the outer scene back, abandons the
// whole build and is passed on.
template <class F>
void SceneBuild::Guarded(F&& f) {
    if (!state_) throw LoadError(file_ + ": the build was abandoned");
    Scene* outer = w_.buildScene();
    w_.SetBuildScene(&scene_);
    try {
        NamingTheFile(file_, [&] {
            ReadingFile reading(w_, file_);
            f();
        });
    } catch (...) {
        w_.SetBuildScene(outer);
        Abort();
        throw;
    }
    w_.SetBuildScene(outer);
}

bool SceneBuild::BuildNext() {
    if (!state_ || state_->todo.empty()) return false;
    Guarded([&] {
        // Taken off the queue before building, because the children are put in its place at the
        // front.
        Builder::Pending p = std::move(state_->todo.front());
        state_->todo.pop_front();
        std::vector<Builder::Pending> children;
        // The levels above a deferred object count towards its nesting as if it were built there.
        struct Depth {
            int& d;
            int saved;
            ~Depth() { d = saved; }
        } depth{w_.assets.reading.depth, w_.assets.reading.depth};
        w_.assets.reading.depth = p.depth;
        state_->b.Build(*p.desc, p.indexPath, p.parent, &children);
        // With B waiting, building A with children A0 and A1 leaves A0, A1, B: a parent exists
        // before its children, and a subtree is done before the next sibling.
        state_->todo.insert(state_->todo.begin(), children.begin(), children.end());
    });
    ++next_;
    return !state_->todo.empty();
}

// Builds whatever is still queued, then runs the fixups, which need every object to exist.
// finished_ is set only after both succeed; from then on the destructor leaves the objects in
// place. After an abandoned build the loop ends at once and Guarded throws.
std::vector<GameObject*> SceneBuild::Finish() {
    while (BuildNext()) {
    }
    Guarded([&] { state_->b.Finish(); });
    finished_ = true;
    return state_->b.roots();
}

std::vector<GameObject*> BuildSceneFromDocument(World& w, const Json& doc, const std::string& file, Scene& scene) {
    SceneBuild build(w, doc, file, scene);
    return build.Finish();
}

std::shared_ptr<TemplateAsset> TemplateAsset::LoadAsset(World& w, const std::string& path) {
    Scene* outer = w.buildScene();
    // The prototype is built apart from the scenes in play. The previous build scene is restored
    // on success and on failure, because this load may happen in the middle of another build.
    w.SetBuildScene(w.prototypeScene());
    // Declared outside the try block so that the handler can still reach the roots of a half-built
    // template and remove them.
    Builder b(w, path, path);
    GameObject* root = nullptr;
    try {
        root = NamingTheFile(path, [&] {
            Json doc = ReadSceneDocument(w, path);
            ReadingFile reading(w, path);
            const Json& obj = doc.is_object() && doc.contains("object") ? doc["object"] : doc;
            return b.BuildRoot(obj);
        });
    } catch (...) {
        w.SetBuildScene(outer);
        for (GameObject* r : b.roots()) w.RemoveUnbuilt(r);
        throw;
    }
    w.SetBuildScene(outer);
    auto a = std::make_shared<TemplateAsset>();
    // A weak handle: the asset does not keep the prototype alive, and reads none once the object
    // is removed.
    a->prototype = Ref<GameObject>(root);
    a->assetPath = path;
    return a;
}
namespace {

// Copies a template: first the objects and components, so that every reference can be mapped,
// then the fields.
struct Cloner {
    World& w;
    // A small template's lists fit on the stack; a large one's spill over to the heap.
    std::array<std::byte, 1024> buffer;
    // Declaration order matters here: the resource hands out the buffer above, and the map and
    // list below draw from the resource, so they must be constructed after it and destroyed before
    // it.
    std::pmr::monotonic_buffer_resource memory{buffer.data(), buffer.size()};
    CopyContext cc{&memory};
    std::pmr::vector<std::pair<Component*, Component*>> pairs{&memory};
    explicit Cloner(World& world) : w(world) {}

    // Copies one object with its components, then its children recursively. Fields wait for the
    // second pass, since one may refer to an object not copied yet.
    GameObject* Build(GameObject* src, Transform* parent) {
        GameObject* go = w.CreateGameObject(src->name, nullptr);
        if (parent) go->transform.SetParent(parent, false);
        go->SetTag(src->tag());
        go->SetLayer(src->layer());
        go->SetActiveSelfUnbuilt(src->activeSelf());
        go->transform.SetLocalPosition(src->transform.localPosition());
        go->transform.SetLocalRotation(src->transform.localRotation());
        go->transform.SetLocalScale(src->transform.localScale());
        // Each original is entered with its copy, object and transform separately, so that a field
        // referring to either can be pointed at the copy.
        cc.Add(src, go);
        cc.Add(&src->transform, &go->transform);
        for (auto& cp : src->components()) {
            Component* c = cp.get();
            // Skipped components get no entry in the map or the pairs: one already being destroyed
            // is not brought back in the copy, and one without a factory cannot be created.
            if (c->IsDestroying()) continue;
            const TypeInfo* type = c->typeInfo();
            if (!type || !type->create) {
                w.log.Warning("Cannot copy component of unregistered type on '" + src->name + "'");
                continue;
            }
            Component* copy = go->AddComponentOfType(*type);
            copy->SetEnabled(c->enabled());
            cc.Add(c, copy);
            pairs.push_back({c, copy});
        }
        for (Transform* ch : src->transform.children()) Build(ch->gameObject(), &go->transform);
        return go;
    }
};

}  // namespace

GameObject* CloneHierarchy(World& w, GameObject* original) {
    Cloner cl(w);
    size_t n = original->components().size();
    cl.pairs.reserve(n);
    // Room for the root's own entries, its components plus the object and its transform: 3
    // components reserve 5. Children may take it beyond that.
    cl.cc.Reserve(n + 2);
    Scene* outer = w.buildScene();
    // Copies made during a scene build join that scene. With no build running, or while a template
    // is being built, they go to the active scene rather than among the prototypes.
    w.SetBuildScene(outer && outer != w.prototypeScene() ? outer : &w.activeScene());
    GameObject* root = cl.Build(original, nullptr);
    // Every object and component now has its entry in the map, so the order in which fields are
    // copied does not matter for references.
    for (auto& [src, dst] : cl.pairs)
        for (auto& f : src->typeInfo()->fields) f.copy(dst, src, cl.cc);
    w.SetBuildScene(outer);
    return root;
}

}  // namespace ct
