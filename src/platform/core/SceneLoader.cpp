#include "SceneLoader.h"

#include <deque>
#include <fstream>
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

int64_t StableId(const std::string& key) {
    int64_t id = static_cast<int64_t>(Fnv1a(key) & 0x3FFFFFFFFFFFFFFFull);
    return id == 0 ? 1 : id;
}

// Builds objects from descriptions. One builder per file: references in a file are resolved
// against that file's objects once all of them exist.
class Builder {
public:
    Builder(World& w, std::string file, std::string idBase) : w_(w), ctx_{w, file, {}, {}, {}, {}}, idBase_(std::move(idBase)) {
        ctx_.resolvePath = [this](const std::string& p) { return Resolve(p); };
    }

    // An object still to build: its description, its place in the file, its parent.
    struct Pending {
        const Json* desc;
        std::string indexPath;
        Transform* parent;
    };

    // Builds one object (a template instance whole) and its children; with `later`, the children
    // are handed back to be built afterwards, in the same order.
    GameObject* Build(const Json& desc, const std::string& indexPath, Transform* parent, std::vector<Pending>* later = nullptr) {
        if (!desc.is_object()) {
            ctx_.objectPath = parent ? w_.PathOf(parent->gameObject()) : "";
            ctx_.field = "";
            ctx_.Fail("expected an object description, found " + JsonTypeName(desc));
        }
        std::string name = desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>() : "GameObject";
        std::string path = parent ? w_.PathOf(parent->gameObject()) + "/" + name : name;
        ctx_.objectPath = path;
        ctx_.field = "";
        GameObject* go = nullptr;
        if (desc.contains("template")) {
            ctx_.field = "template";
            if (!desc["template"].is_string()) ctx_.Fail("expected a template path");
            std::string tfile = desc["template"].get<std::string>();
            Json tdoc;
            try {
                tdoc = ReadSceneDocument(w_, tfile);
            } catch (const LoadError& e) {
                ctx_.Fail(e.what());
            }
            const Json& tobj = tdoc.contains("object") ? tdoc["object"] : tdoc;
            Builder inner(w_, tfile, idBase_ + "#" + indexPath + ">" + tfile);
            go = inner.BuildRoot(tobj);
            if (parent) go->transform.SetParent(parent, false);
            go->name = name == "GameObject" && !desc.contains("name") ? go->name : name;
            path = w_.PathOf(go);
            ctx_.objectPath = path;
        } else {
            go = w_.CreateGameObject(name, parent);
            w_.SetInstanceId(go, StableId(idBase_ + "#" + indexPath));
            w_.SetInstanceId(&go->transform, StableId(idBase_ + "#" + indexPath + "/transform"));
        }
        if (!parent) roots_.push_back(go);
        ApplyCommon(go, desc);
        if (desc.contains("components")) {
            ctx_.field = "components";
            if (!desc["components"].is_array()) ctx_.Fail("expected a list of components");
            size_t base = go->components().size();
            for (size_t i = 0; i < desc["components"].size(); ++i) {
                const Json& cd = desc["components"][i];
                ctx_.objectPath = path;
                ctx_.field = "components[" + std::to_string(i) + "]";
                if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string())
                    ctx_.Fail("a component needs a \"type\"");
                std::string type = cd["type"].get<std::string>();
                const TypeInfo* info = TypeRegistry::Get().Find(type);
                ctx_.field = "type";
                if (!info || !info->create) ctx_.Fail("unknown component type '" + type + "'");
                Component* c = go->AddComponentByName(type);
                w_.SetInstanceId(c, StableId(idBase_ + "#" + indexPath + "/c" + std::to_string(base + i)));
                ApplyComponent(c, cd, path);
            }
        }
        if (desc.contains("overrides")) {
            ctx_.field = "overrides";
            if (!desc["overrides"].is_array()) ctx_.Fail("expected a list of overrides");
            for (auto& ov : desc["overrides"]) {
                ctx_.objectPath = path;
                ctx_.field = "overrides";
                std::string sub = ov.value("path", "");
                Transform* t = sub.empty() ? &go->transform : go->transform.Find(sub);
                if (!t) ctx_.Fail("no part '" + sub + "' in the template instance");
                GameObject* target = t->gameObject();
                ApplyCommon(target, ov);
                if (ov.contains("type")) {
                    std::string type = ov["type"].get<std::string>();
                    Component* c = nullptr;
                    for (auto& cp : target->components())
                        if (cp->typeName() == type) { c = cp.get(); break; }
                    ctx_.objectPath = w_.PathOf(target);
                    ctx_.field = "type";
                    if (!c) ctx_.Fail("no component '" + type + "' to override");
                    ApplyComponent(c, ov, w_.PathOf(target));
                }
            }
        }
        if (desc.contains("children")) {
            ctx_.objectPath = path;
            ctx_.field = "children";
            if (!desc["children"].is_array()) ctx_.Fail("expected a list of children");
            size_t base = go->transform.childCount();
            for (size_t i = 0; i < desc["children"].size(); ++i) {
                std::string childPath = indexPath + "/" + std::to_string(base + i);
                if (later) later->push_back({&desc["children"][i], childPath, &go->transform});
                else Build(desc["children"][i], childPath, &go->transform);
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
        for (size_t i = 0; i < ctx_.fixups.size(); ++i) ctx_.fixups[i]();
        ctx_.fixups.clear();
    }

    const std::vector<GameObject*>& roots() const { return roots_; }
    LoadContext& ctx() { return ctx_; }

private:
    void ApplyCommon(GameObject* go, const Json& d) {
        auto field = [&](const char* k) { ctx_.field = k; };
        if (d.contains("tag")) {
            field("tag");
            if (!d["tag"].is_string()) ctx_.Fail("expected a string");
            go->SetTag(d["tag"].get<std::string>());
        }
        if (d.contains("layer")) {
            field("layer");
            const Json& l = d["layer"];
            if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) go->SetLayer(l.get<int>());
            else if (l.is_string() && LayerFromName(l.get<std::string>()) >= 0) go->SetLayer(LayerFromName(l.get<std::string>()));
            else ctx_.Fail("expected a layer number 0-31 or a layer name, found " + l.dump());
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
            if (d["scale"].is_number()) {
                float f = d["scale"].get<float>();
                s = {f, f, f};
            } else {
                Codec<Vec3>::Read(s, d["scale"], ctx_);
            }
            go->transform.SetLocalScale(s);
        }
        for (auto& [k, v] : d.items()) {
            static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                                        "components", "children", "template", "overrides", "path", "type",
                                                        "fields", "enabled", "comment"};
            (void)v;
            if (!known.count(k)) {
                ctx_.field = k;
                ctx_.Fail("unknown key");
            }
        }
    }

    void ApplyComponent(Component* c, const Json& cd, const std::string& path) {
        ctx_.objectPath = path;
        if (cd.contains("enabled")) {
            ctx_.field = c->typeName() + ".enabled";
            if (!cd["enabled"].is_boolean()) ctx_.Fail("expected true or false");
            c->SetEnabled(cd["enabled"].get<bool>());
        }
        if (cd.contains("fields")) ReadComponentFields(c, cd["fields"], ctx_);
    }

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

}  // namespace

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

Json ReadSceneDocument(World& w, const std::string& path) {
    if (const auto* docs = w.assets.prefetchedDocuments)
        if (auto it = docs->find(path); it != docs->end()) return it->second;
    std::string full = w.assets.Resolve(path);
    std::ifstream in(full, std::ios::binary);
    if (!in) throw LoadError(path + ": cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return Json::parse(ss.str());
    } catch (const Json::parse_error& e) {
        throw LoadError(path + ": not valid JSON: " + e.what());
    }
}

struct SceneBuild::State {
    State(World& w, std::string file) : b(w, file, file) {}
    Builder b;
    std::deque<Builder::Pending> todo;  // depth first, as a recursive build goes
    size_t total = 0;
};

namespace {
size_t CountObjects(const Json& desc) {
    size_t n = 1;
    if (desc.is_object() && !desc.contains("template") && desc.contains("children") && desc["children"].is_array())
        for (const auto& c : desc["children"]) n += CountObjects(c);
    return n;
}
}  // namespace

SceneBuild::SceneBuild(World& w, Json doc, std::string file, Scene& scene)
    : w_(w), doc_(std::move(doc)), file_(std::move(file)), scene_(scene), state_(std::make_unique<State>(w, file_)) {
    if (!doc_.is_object() || !doc_.contains("objects") || !doc_["objects"].is_array())
        throw LoadError(file_ + ": a scene file is {\"objects\": [...]}");
    for (auto& [k, v] : doc_.items()) {
        (void)v;
        if (k != "objects" && k != "comment") throw LoadError(file_ + ": unknown key '" + k + "'");
    }
    for (size_t i = 0; i < doc_["objects"].size(); ++i) {
        state_->todo.push_back({&doc_["objects"][i], std::to_string(i), nullptr});
        state_->total += CountObjects(doc_["objects"][i]);
    }
}

SceneBuild::~SceneBuild() {
    if (!finished_) Abort();
}

size_t SceneBuild::total() const { return state_ ? state_->total : 0; }

void SceneBuild::Abort() {
    if (!state_) return;
    for (GameObject* r : state_->b.roots()) w_.RemoveUnbuilt(r);
    state_.reset();
}

template <class F>
void SceneBuild::Guarded(F&& f) {
    if (!state_) throw LoadError(file_ + ": the build was abandoned");
    Scene* outer = w_.buildScene();
    w_.SetBuildScene(&scene_);
    try {
        f();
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
        Builder::Pending p = std::move(state_->todo.front());
        state_->todo.pop_front();
        std::vector<Builder::Pending> children;
        state_->b.Build(*p.desc, p.indexPath, p.parent, &children);
        state_->todo.insert(state_->todo.begin(), children.begin(), children.end());
    });
    ++next_;
    return !state_->todo.empty();
}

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
    Json doc = ReadSceneDocument(w, path);
    const Json& obj = doc.is_object() && doc.contains("object") ? doc["object"] : doc;
    Scene* outer = w.buildScene();
    w.SetBuildScene(w.prototypeScene());
    Builder b(w, path, path);
    GameObject* root = nullptr;
    try {
        root = b.BuildRoot(obj);
    } catch (...) {
        w.SetBuildScene(outer);
        for (GameObject* r : b.roots()) w.RemoveUnbuilt(r);
        throw;
    }
    w.SetBuildScene(outer);
    auto a = std::make_shared<TemplateAsset>();
    a->prototype = Ref<GameObject>(root);
    a->assetPath = path;
    return a;
}

GameObject* CloneHierarchy(World& w, GameObject* original) {
    CopyContext cc;
    std::vector<std::pair<Component*, Component*>> pairs;
    // Build the copy's objects and components first, so that every reference can be mapped.
    std::function<GameObject*(GameObject*, Transform*)> build = [&](GameObject* src, Transform* parent) {
        GameObject* go = w.CreateGameObject(src->name, nullptr);
        if (parent) go->transform.SetParent(parent, false);
        go->SetTag(src->tag());
        go->SetLayer(src->layer());
        go->SetActiveSelfUnbuilt(src->activeSelf());
        go->transform.SetLocalPosition(src->transform.localPosition());
        go->transform.SetLocalRotation(src->transform.localRotation());
        go->transform.SetLocalScale(src->transform.localScale());
        cc.map[src] = go;
        cc.map[&src->transform] = &go->transform;
        for (auto& cp : src->components()) {
            Component* c = cp.get();
            if (c->IsDestroying()) continue;
            if (!c->typeInfo() || !c->typeInfo()->create) {
                w.log.Warning("Cannot copy component of unregistered type on '" + src->name + "'");
                continue;
            }
            Component* copy = go->AddComponentByName(c->typeInfo()->name);
            copy->SetEnabled(c->enabled());
            cc.map[c] = copy;
            pairs.push_back({c, copy});
        }
        for (Transform* ch : src->transform.children()) build(ch->gameObject(), &go->transform);
        return go;
    };
    Scene* outer = w.buildScene();
    w.SetBuildScene(outer && outer != w.prototypeScene() ? outer : &w.activeScene());
    GameObject* root = build(original, nullptr);
    for (auto& [src, dst] : pairs)
        for (auto& f : src->typeInfo()->fields) f.copy(dst, src, cc);
    w.SetBuildScene(outer);
    return root;
}

}  // namespace ct
