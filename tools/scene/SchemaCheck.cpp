/*
 * Tests a description by loading it: each component named is created as a throwaway instance and
 * its fields go through the engine's own field reader. CheckDocument picks out the root objects,
 * CheckObject walks down their children, and CheckComponent does the test. All checks share one
 * engine world, and the first problem throws SchemaError and ends the walk.
 */
#include "SchemaCheck.h"

#include <memory>

#include "platform/core.h"
#include "platform/core/Schema.h"

namespace scene {

namespace {

using OJ = nlohmann::ordered_json;

// Values are read the way the loader reads them: asset and template paths load from the
// committed assets, references are only parsed (the objects they name are in the file being
// written).
ct::World& CheckWorld() {
    // Built on first use and kept until exit, so assets loaded for one check can serve the next.
    static ct::World w([] {
        ct::WorldOptions o;
        o.logToStderr = false;
        return o;
    }());
    return w;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw SchemaError("make_scene: " + where + ": " + what);
}

}  // namespace

void CheckComponent(const OJ& c, const std::string& where, bool isOverride) {
    if (isOverride && c.is_object() && !c.contains("type")) return;  // an override of the object's own keys
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) Fail(where, "a component needs a \"type\"");
    std::string type = c["type"].get<std::string>();
    const ct::TypeInfo* info = ct::TypeRegistry::Get().Find(type);
    if (!info || !info->create) Fail(where, "'" + type + "' is not a registered component type");
    // Overrides skip this key check because they carry "path" and object keys beside the
    // component's own.
    for (auto& [k, v] : c.items()) {
        if (isOverride || k == "type" || k == "fields") continue;
        if (k == "enabled" && v.is_boolean()) continue;
        Fail(where, type + ": unexpected key '" + k + "'");
    }
    if (!c.contains("fields")) return;
    if (!c["fields"].is_object()) Fail(where, type + ": \"fields\" must be an object");
    // Takes the values read below and is destroyed on return.
    std::unique_ptr<ct::Component> probe = info->create();
    ct::LoadContext ctx{CheckWorld(), where, {}, {}, {}, {}};
    for (auto& [k, v] : c["fields"].items()) {
        const ct::FieldInfo* f = info->FindField(k);
        if (!f) Fail(where, type + " has no described field '" + k + "'");
        ctx.field = type + "." + k;
        try {
            // Dumping and parsing again turns the ordered value into the Json type the reader
            // takes.
            ct::ReadDescribedField(*f, probe.get(), ct::Json::parse(v.dump()), ctx);
        } catch (const ct::LoadError& e) {
            throw SchemaError(std::string("make_scene: ") + e.what());
        }
    }
}

void CheckObject(const OJ& o, const std::string& where) {
    if (!o.is_object()) Fail(where, "an object description must be a JSON object");
    // The path grows with depth, as in "file/Canvas/Quality"; an unnamed object shows as "?".
    std::string path = where + "/" + (o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?");
    if (o.contains("components"))
        for (auto& c : o["components"]) CheckComponent(c, path, false);
    if (o.contains("overrides"))
        for (auto& c : o["overrides"]) CheckComponent(c, path + " (override)", true);
    if (o.contains("children"))
        for (auto& ch : o["children"]) CheckObject(ch, path);
}

void CheckDocument(const OJ& doc, const std::string& file) {
    if (doc.is_object() && doc.contains("objects")) {
        for (auto& o : doc["objects"]) CheckObject(o, file);
    } else if (doc.is_object() && doc.contains("object")) {
        CheckObject(doc["object"], file);
    } else {
        // Neither wrapper key is present, so the document itself is the object.
        CheckObject(doc, file);
    }
}

}  // namespace scene
