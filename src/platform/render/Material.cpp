/*
 * Holds a material's shader name, render queue and three property maps (colours, floats, textures
 * with scale and offset), and moves them to and from JSON. LoadAsset opens a file and passes its
 * contents to FromJson, which fills a new material through the public setters. The Codec at the
 * end chooses between a path and an inline object, so a field can hold either. The property
 * setters raise version_, while the getters answer an unset property with a default and never add
 * it to a map.
 */
#include <fstream>
#include <sstream>

#include "platform/render.h"

namespace ct {

namespace {

// Names that count as present even when no value was ever set, which HasProperty relies on; the
// last two exist just for the shader named Standard.
bool DeclaredBy(const std::string& shader, const std::string& p) {
    if (p == "_Color" || p == "_MainTex" || p == "_Noise") return true;
    if (shader == "Standard") return p == "_EmissionColor" || p == "_Glossiness";
    return false;
}

// Leaves c alone and returns false for whatever is not a colour, so that FromJson can go on to try
// a string as a texture path.
bool ReadColorJson(const Json& j, Color& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned v = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            char ch = s[i];
            int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        // Six digits get an opaque alpha in the low byte: #FF8000 becomes 0xFF8000FF, that is 1,
        // 0.502, 0, 1.
        if (s.size() == 7) v = (v << 8) | 0xFF;
        c = {((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Three numbers leave alpha at 1, and the values are not limited to 0..1.
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            f[i] = j[i].get<float>();
        }
        c = {f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

}  // namespace

// The Asset base is built afresh instead of copied, so a copy of a loaded material does not take
// over its path, and Codec Write can store its values inline.
Material::Material(const Material& o)
    : Asset(), name(o.name), shader(o.shader), renderQueue(o.renderQueue), colors_(o.colors_),
      floats_(o.floats_), textures_(o.textures_) {}

Material& Material::operator=(const Material& o) {
    if (this != &o) {
        name = o.name;
        shader = o.shader;
        renderQueue = o.renderQueue;
        colors_ = o.colors_;
        floats_ = o.floats_;
        textures_ = o.textures_;
        // Raised, not copied from o: o's number could equal one this object already had, and the
        // change would then go unseen.
        ++version_;
    }
    return *this;
}

bool Material::HasProperty(const std::string& p) const {
    return DeclaredBy(shader, p) || colors_.count(p) || floats_.count(p) || textures_.count(p);
}

void Material::SetColor(const std::string& p, Color c) {
    colors_[p] = c;
    ++version_;
}

Color Material::GetColor(const std::string& p) const {
    auto it = colors_.find(p);
    if (it != colors_.end()) return it->second;
    return (p == "_Color" || p == "_BaseColor") ? Color::White() : Color::Black();
}

Color Material::color() const {
    // _BaseColor is used just when it is set and _Color is not; SetColor(Color) picks by the same
    // rule, so a colour set there is read back here.
    if (colors_.count("_Color") || !colors_.count("_BaseColor")) return GetColor("_Color");
    return GetColor("_BaseColor");
}

void Material::SetColor(Color c) {
    if (!colors_.count("_Color") && colors_.count("_BaseColor")) SetColor("_BaseColor", c);
    else SetColor("_Color", c);
}

void Material::SetFloat(const std::string& p, float v) {
    floats_[p] = v;
    ++version_;
}

float Material::GetFloat(const std::string& p) const {
    auto it = floats_.find(p);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetTexture(const std::string& p, std::shared_ptr<Texture2D> t) {
    // Creates the entry when needed and keeps a scale or offset set earlier, so the two may come
    // in either order.
    textures_[p].texture = std::move(t);
    ++version_;
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& p) const {
    auto it = textures_.find(p);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::SetTextureScale(const std::string& p, Vec2 s) {
    textures_[p].scale = s;
    ++version_;
}

void Material::SetTextureOffset(const std::string& p, Vec2 o) {
    textures_[p].offset = o;
    ++version_;
}

Vec2 Material::GetTextureScale(const std::string& p) const {
    auto it = textures_.find(p);
    return it == textures_.end() ? Vec2{1, 1} : it->second.scale;
}

Vec2 Material::GetTextureOffset(const std::string& p) const {
    auto it = textures_.find(p);
    return it == textures_.end() ? Vec2{0, 0} : it->second.offset;
}

std::vector<std::string> Material::PropertyNames() const {
    std::vector<std::string> r;
    // A name set in two of the maps appears twice in the result.
    for (auto& [k, v] : colors_) r.push_back(k);
    for (auto& [k, v] : floats_) r.push_back(k);
    for (auto& [k, v] : textures_) r.push_back(k);
    std::sort(r.begin(), r.end());
    return r;
}

std::shared_ptr<Material> Material::FromJson(World& w, const Json& j, const std::string& where) {
    if (!j.is_object()) throw AssetError(where + ": a material is a JSON object");
    auto m = std::make_shared<Material>();
    for (auto& [key, value] : j.items()) {
        if (key == "shader") {
            if (!value.is_string()) throw AssetError(where + ": \"shader\" must be a name");
            m->shader = value.get<std::string>();
        } else if (key == "name") {
            if (!value.is_string()) throw AssetError(where + ": \"name\" must be a text");
            m->name = value.get<std::string>();
        } else if (key == "renderQueue") {
            if (!value.is_number_integer()) throw AssetError(where + ": \"renderQueue\" must be an integer");
            m->renderQueue = value.get<int>();
        } else if (key.size() > 1 && key[0] == '_') {
            Color c;
            // A key such as _MainTex_ST sets the scale and offset of _MainTex. The test stands
            // before the colour one because its four-number array would also pass as a colour.
            if (key.size() > 3 && key.compare(key.size() - 3, 3, "_ST") == 0) {
                std::string tex = key.substr(0, key.size() - 3);
                if (!value.is_array() || value.size() != 4)
                    throw AssetError(where + ": \"" + key + "\" must be [scale x, scale y, offset x, offset y]");
                for (auto& e : value)
                    if (!e.is_number()) throw AssetError(where + ": \"" + key + "\" holds a non-number");
                m->SetTextureScale(tex, {value[0].get<float>(), value[1].get<float>()});
                m->SetTextureOffset(tex, {value[2].get<float>(), value[3].get<float>()});
            } else if (value.is_number()) {
                m->SetFloat(key, value.get<float>());
            } else if (ReadColorJson(value, c)) {
                // Colours are tried before paths, so a string of # and six or eight hex digits is
                // never looked up as a texture.
                m->SetColor(key, c);
            } else if (value.is_string()) {
                std::string path = value.get<std::string>();
                try {
                    m->SetTexture(key, path.empty() ? nullptr : w.assets.Load<Texture2D>(path));
                } catch (const std::exception& e) {
                    throw AssetError(where + ": \"" + key + "\": " + e.what());
                }
            } else if (value.is_null()) {
                m->SetTexture(key, nullptr);
            } else {
                throw AssetError(where + ": \"" + key + "\" is neither a colour, a number nor a texture path");
            }
        } else {
            throw AssetError(where + ": unknown material key \"" + key + "\"");
        }
    }
    return m;
}

Json Material::ToJson() const {
    Json j = Json::object();
    j["shader"] = shader;
    if (!name.empty()) j["name"] = name;
    if (renderQueue != 2000) j["renderQueue"] = renderQueue;
    // Colours go out as four plain floats, not as hex text, which would round them to 256 steps.
    for (auto& [k, c] : colors_) j[k] = Json::array({c.r, c.g, c.b, c.a});
    for (auto& [k, f] : floats_) j[k] = f;
    for (auto& [k, t] : textures_) {
        j[k] = t.texture ? Json(t.texture->assetPath) : Json(nullptr);
        // Written just when it differs from 1, 1 and 0, 0, the values the getters give for an
        // unknown texture.
        if (t.scale != Vec2{1, 1} || t.offset != Vec2{0, 0})
            j[k + "_ST"] = Json::array({t.scale.x, t.scale.y, t.offset.x, t.offset.y});
    }
    return j;
}

std::shared_ptr<Material> Material::LoadAsset(World& w, const std::string& path) {
    if (path == "builtin:default") {
        auto m = std::make_shared<Material>();
        m->name = "Default";
        return m;
    }
    std::string file = w.assets.Resolve(path);
    std::ifstream in(file);
    if (!in) throw AssetError("cannot open material file " + file);
    Json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        throw AssetError(file + ": " + e.what());
    }
    auto m = FromJson(w, j, file);
    if (m->name.empty()) {
        // A material without a name is called after its file: mats/Red.mat gives Red, and a file
        // name with no dot is kept whole, since substr accepts npos as the length.
        auto slash = path.find_last_of('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        m->name = base.substr(0, base.find_last_of('.'));
    }
    return m;
}

void Codec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& v, const Json& j, LoadContext& c) {
    // Emptied first, so null, an empty string or a failed load leaves no earlier material behind.
    v.reset();
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return;
    try {
        if (j.is_string()) v = c.world.assets.Load<Material>(j.get<std::string>());
        else if (j.is_object()) v = Material::FromJson(c.world, j, "inline material");
        else c.Fail("expected a material path or object, found " + JsonTypeName(j));
    } catch (const AssetError& e) {
        c.Fail(std::string("bad material: ") + e.what());
    }
}

Json Codec<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, SaveContext&) {
    if (!v) return nullptr;
    // A material with a path is saved as that path alone; property changes made since loading are
    // not written.
    if (!v->assetPath.empty()) return v->assetPath;
    return v->ToJson();
}

}  // namespace ct
