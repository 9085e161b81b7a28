// Building blocks of the generated scene files: JSON values for vectors and colours, objects,
// components, meshes and particle systems, and the records a content area hands to make_scene
// (its catalogue entries and the files it writes). Every number is rounded to three decimals, so
// the written files stay small and stable.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SchemaCheck.h"

namespace scene {

using J = nlohmann::ordered_json;

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    float Value() { return static_cast<float>(Next() % 100000) / 100000.0f; }
    float Range(float a, float b) { return a + (b - a) * Value(); }
    int Int(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

inline float R2(float v) { return std::round(v * 1000.0f) / 1000.0f; }
inline J V3(float x, float y, float z) { return J::array({R2(x), R2(y), R2(z)}); }
inline J V2(float x, float y) { return J::array({R2(x), R2(y)}); }
inline J C4(float r, float g, float b, float a = 1) { return J::array({R2(r), R2(g), R2(b), R2(a)}); }

inline J Comp(const std::string& type, J fields = J::object()) {
    J c;
    c["type"] = type;
    if (!fields.empty()) c["fields"] = std::move(fields);
    CheckComponent(c, "component " + type);
    return c;
}

inline J Obj(const std::string& name) {
    J o;
    o["name"] = name;
    return o;
}

inline void Add(J& parent, const char* key, J child) {
    if (!parent.contains(key)) parent[key] = J::array();
    parent[key].push_back(std::move(child));
}
inline void AddComp(J& o, J c) { Add(o, "components", std::move(c)); }
inline void AddChild(J& o, J c) { Add(o, "children", std::move(c)); }

inline J MeshObj(const std::string& name, const std::string& mesh, const std::string& material, bool shadows = true) {
    J o = Obj(name);
    AddComp(o, Comp("MeshFilter", {{"mesh", "meshes/" + mesh + ".json"}}));
    J r = {{"sharedMaterials", J::array({"materials/" + material + ".json"})}};
    if (!shadows) r["castShadows"] = false;
    AddComp(o, Comp("MeshRenderer", r));
    return o;
}

inline std::string Mat(const std::string& name) { return "materials/" + name + ".json"; }

inline J Particles(const std::string& name, J fields, const std::string& material) {
    J o = Obj(name);
    fields["sharedMaterials"] = J::array({Mat(material)});
    AddComp(o, Comp("ParticleSystem", std::move(fields)));
    return o;
}

inline J Burst(int count) { return J::array({{{"time", 0}, {"count", count}}}); }

// One entry of the bomb catalogue: its name, icon texture, starting stock, the template dropped
// (or released by `plane`, a plane template, when set).
struct CatalogueEntry {
    std::string name, icon;
    int stock = 5;
    std::string prefab;
    std::string plane;
};

// A file under the assets folder and its contents.
struct AssetFile {
    std::string path;
    J body;
};

}  // namespace scene
