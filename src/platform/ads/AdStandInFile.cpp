#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/ads.h"
#include "platform/json.h"

namespace ct {

namespace {

struct Reader {
    std::string file;
    // The path grows as reading descends, giving for example "ads.json:
    // unity.placements.intro.fill: wrong type".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw std::runtime_error(file + ": " + where + ": " + what);
    }
    template <class T>
    void Get(const Json& j, const char* key, const std::string& where, T& out) const {
        auto it = j.find(key);
        if (it == j.end()) return;
        try {
            out = it->get<T>();
        } catch (const Json::exception&) {
            Fail(where + "." + key, "wrong type");
        }
    }
    void ReadPlacement(const Json& j, const std::string& where, AdStandInPlacement& p) const {
        if (!j.is_object()) Fail(where, "not an object");
        // Unknown fields are refused so that a misspelling such as "loaddelay" is reported instead
        // of leaving the default in force unnoticed.
        for (auto& [key, value] : j.items())
            if (key != "fill" && key != "loadDelay" && key != "loadError" && key != "showError" && key != "length" &&
                key != "viewer" && key != "skipAfter")
                Fail(where + "." + key, "unknown field");
        Get(j, "fill", where, p.fill);
        Get(j, "loadDelay", where, p.loadDelay);
        Get(j, "loadError", where, p.loadError);
        Get(j, "showError", where, p.showError);
        Get(j, "length", where, p.length);
        Get(j, "skipAfter", where, p.skipAfter);
        std::string viewer;
        Get(j, "viewer", where, viewer);
        if (!viewer.empty()) {
            auto names = EnumNames(AdViewer{});
            // The position in the list becomes the enum value, so EnumNames must list the names in
            // value order from 0. The match is exact: "skip" is refused. An empty string leaves
            // the viewer unchanged.
            auto it = std::find(names.begin(), names.end(), viewer);
            if (it == names.end()) Fail(where + ".viewer", "not one of Manual, Complete, Skip");
            p.viewer = static_cast<AdViewer>(it - names.begin());
        }
    }
    void ReadNetwork(const Json& j, const std::string& where, AdStandInBehaviour& b) const {
        if (!j.is_object()) Fail(where, "not an object");
        Get(j, "supported", where, b.supported);
        Get(j, "initDelay", where, b.initDelay);
        Get(j, "initError", where, b.initError);
        Get(j, "rewardAmount", where, b.rewardAmount);
        Get(j, "rewardType", where, b.rewardType);
        // Placement fields written at this level set the defaults of every placement.
        Json defaults = Json::object();
        for (auto& [key, value] : j.items()) {
            if (key == "supported" || key == "initDelay" || key == "initError" || key == "rewardAmount" ||
                key == "rewardType" || key == "placements")
                continue;
            // Whatever is not a network field is passed on, so ReadPlacement also rejects unknown
            // names written at this level.
            defaults[key] = value;
        }
        ReadPlacement(defaults, where, b.defaults);
        if (auto it = j.find("placements"); it != j.end()) {
            if (!it->is_object()) Fail(where + ".placements", "not an object");
            for (auto& [name, value] : it->items()) {
                // Each placement starts from the defaults, which must therefore be read first.
                // With length 10 on the network and just fill set here, the placement keeps length
                // 10. An entry already held under the name is replaced, not merged.
                AdStandInPlacement p = b.defaults;
                ReadPlacement(value, where + ".placements." + name, p);
                b.placements[name] = p;
            }
        }
    }
};

}  // namespace

void ReadAdStandInFile(const std::string& path, AdStandInBehaviour& admob, AdStandInBehaviour& unity) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    Reader r{path};
    Json doc;
    try {
        doc = ParseJsonStrict(ss.str());
    } catch (const JsonReadError& e) {
        r.Fail("document", e.what());
    }
    if (!doc.is_object()) r.Fail("document", "not an object");
    for (auto& [key, value] : doc.items())
        if (key != "admob" && key != "unity") r.Fail(key, "unknown network (admob, unity)");
    // Working on copies means an error in either network leaves both of the caller's behaviours
    // untouched.
    AdStandInBehaviour a = admob, u = unity;
    if (auto it = doc.find("admob"); it != doc.end()) r.ReadNetwork(*it, "admob", a);
    if (auto it = doc.find("unity"); it != doc.end()) r.ReadNetwork(*it, "unity", u);
    admob = a;
    unity = u;
}

}  // namespace ct
