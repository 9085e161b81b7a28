/*
 * Writes mutated scene, template and mesh texts to disk, loads each in a new World and sorts the
 * result into sound outcomes and findings. Corpus supplies the starting texts, Mutator damages
 * them, and LoadOne runs the loader and turns exceptions into an Outcome. The file name fuzz.json
 * ties the parts together: LoadOne writes it and looks for it in messages, and the mutations use
 * it to make a file include itself.
 */
#include "LoaderFuzz.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <typeinfo>

#include "platform/core.h"
#include "platform/core/SceneLoader.h"
#include "platform/mesh.h"

namespace ct::fuzz {

namespace fs = std::filesystem;

Outcome LoadOne(Kind kind, const std::string& text, const fs::path& folder) {
    fs::path file = folder / "fuzz.json";
    {
        // The inner scope closes the stream, so the whole text is on disk before the loader opens
        // the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    Outcome o;
    WorldOptions wo;
    wo.logToStderr = false;
    World w(wo);
    w.settings["headless"] = "1";
    try {
        if (kind == Kind::Scene) {
            w.LoadSceneNow(file.string());
        } else if (kind == Kind::Template) {
            auto t = w.assets.Load<TemplateAsset>(file.string());
            // Loading the asset alone would not build any objects; instantiating it runs the
            // template's components as well.
            w.Instantiate(Template(t), {0, 0, 0}, Quat::Identity());
        } else {
            auto m = w.assets.Load<Mesh>(file.string());
            if (m) m->RecalculateBounds();
        }
        o.loaded = true;
        // Still inside the try, so an exception that escapes the frame is reported too. As loaded
        // is set first, such an outcome can be both loaded and unsound, and callers should test
        // sound for findings.
        if (kind != Kind::Mesh) w.Step(1.0f / 60.0f);
    } catch (const LoadError& e) {
        o.message = e.what();
        o.sound = o.message.find("fuzz.json") != std::string::npos;
        if (!o.sound) o.message = "a load error that does not name the file: " + o.message;
    } catch (const AssetError& e) {
        o.message = e.what();
        o.sound = kind == Kind::Mesh;  // a mesh file read by itself reports as an asset
        if (!o.sound) o.message = "an asset error escaped the scene loader: " + o.message;
    } catch (const std::exception& e) {
        o.sound = false;
        // typeid on the reference gives the thrown object's actual type, not std::exception.
        o.message = std::string("escaped: ") + typeid(e).name() + ": " + e.what();
    }
    return o;
}

namespace {

// Values at the loader's edges.
Json HostileValue(size_t pick, const std::function<size_t(size_t)>& below) {
    // Picks 0 to 22 have their own case and 23 falls to the default. Adding a case means raising
    // the modulus as well.
    switch (pick % 24) {
        case 0: return 100000;
        case 1: return -1;
        case 2: return 0;
        case 3: return 1e20;
        // 2 to the power 31, one past the largest 32-bit signed int.
        case 4: return 2147483648.0;
        case 5: return 18446744073709551615ull;
        case 6: return 1e308;
        case 7: return -1e308;
        // A subnormal double that becomes 0 when narrowed to float, so it can slip past a zero
        // test made before the conversion.
        case 8: return 1e-320;
        case 9: return 0.5;
        case 10: return "";
        case 11: return "../../../../etc/passwd";
        case 12: return "/etc/passwd";
        case 13: return "fuzz.json";
        case 14: return "templates/../../secret.json";
        case 15: return nullptr;
        case 16: return true;
        case 17: return Json::object();
        case 18: return Json::array();
        case 19: {
            Json deep = Json::array();
            for (int i = 0; i < 3000; ++i) deep = Json::array({deep});
            return deep;
        }
        case 20: return std::string(5000, 'x');
        case 21: return Json::array({4097, 4097, 4097});
        case 22: return Json::array({1e30, -1e30, 0});
        default: {
            Json big = Json::array();
            for (size_t i = 0, n = 1000 + below(3000); i < n; ++i) big.push_back(0);
            return big;
        }
    }
}

const char* const KEYS[] = {"template", "overrides", "children", "components", "fields", "type", "path", "name",
                            "scale",    "layer",     "object",   "objects",    "enabled", "active", "resolution", "mesh"};

// Lists a node before its children, so the root is always present and the list is never empty. The
// pointers reach into the document and go stale once it is changed.
void Collect(Json& j, std::vector<Json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (auto& e : j) Collect(e, out);
}

}  // namespace

std::string Mutator::MutateBytes(std::string t) {
    // The edits below need at least one character to index, so empty text is replaced by an
    // unclosed brace.
    if (t.empty()) return "{";
    size_t n = 1 + Below(4);
    for (size_t k = 0; k < n; ++k) {
        size_t at = Below(t.size());
        switch (Below(4)) {
            case 0: t[at] = static_cast<char>(rng_()); break;
            case 1: t.erase(at, 1 + Below(16)); break;
            case 2: t.insert(at, t.substr(Below(t.size()), 1 + Below(32))); break;
            // Cuts the text off at a random place. A cut at 0 empties it, which the check after
            // the switch catches before the next edit.
            default: t.resize(at); break;
        }
        if (t.empty()) return "[";
    }
    return t;
}

std::string Mutator::Mutate(const std::string& text) {
    if (Below(8) == 0) return MutateBytes(text);
    // Parses without exceptions; text that is not JSON has no tree to edit and gets byte damage
    // instead.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return MutateBytes(text);
    size_t rounds = 1 + Below(3);
    auto below = [this](size_t n) { return Below(n); };
    for (size_t r = 0; r < rounds; ++r) {
        // Collected anew each round, because the previous edit may have freed or moved nodes.
        std::vector<Json*> nodes;
        Collect(doc, nodes);
        Json& target = *nodes[Below(nodes.size())];
        switch (Below(7)) {
            case 0:
            case 1: target = HostileValue(Below(1000), below); break;
            case 2:  // remove a part
                if (target.is_object() && !target.empty()) {
                    auto it = target.begin();
                    std::advance(it, static_cast<long>(Below(target.size())));
                    target.erase(it.key());
                } else if (target.is_array() && !target.empty()) {
                    target.erase(target.begin() + static_cast<long>(Below(target.size())));
                }
                break;
            case 3:  // repeat a part
                if (target.is_array() && !target.empty()) target.push_back(target[Below(target.size())]);
                break;
            case 4: {  // graft another part of the file here
                // The copy is taken first because the source may lie inside target and would be
                // destroyed while target is replaced.
                Json copy = *nodes[Below(nodes.size())];
                target = std::move(copy);
                break;
            }
            case 5:  // a key that means something to the loader
                if (target.is_object()) target[KEYS[Below(std::size(KEYS))]] = HostileValue(Below(1000), below);
                break;
            default:  // the file includes itself
                if (target.is_object()) target["template"] = "fuzz.json";
                break;
        }
    }
    // An edit that does not suit the chosen node is skipped, so the result can equal the input
    // apart from its layout.
    return doc.dump();
}

std::vector<std::pair<Kind, std::string>> Corpus(const fs::path& assets, size_t maxBytes) {
    std::vector<std::pair<Kind, std::string>> out;
    auto add = [&](Kind k, const fs::path& dir) {
        std::vector<fs::path> files;
        // With the error code, a missing folder yields no files instead of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json" && e.file_size() <= maxBytes) files.push_back(e.path());
        std::sort(files.begin(), files.end());  // the same order on every machine
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            out.push_back({k, ss.str()});
        }
    };
    add(Kind::Scene, assets / "scenes");
    add(Kind::Template, assets / "templates");
    add(Kind::Mesh, assets / "meshes");
    return out;
}

}  // namespace ct::fuzz
