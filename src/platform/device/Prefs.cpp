/*
 * Keeps typed preferences in memory and stores them as one JSON file with a group for each value
 * type. Construction runs Load, which reads the file into values_ or, if anything about it is
 * wrong, hands it to MoveAside and leaves the preferences empty. The getters read values_ alone,
 * and Save writes the whole map back through an atomic file write. blockedReason_ links the two
 * ends: it is set when a bad file could not be renamed, and from then on Save refuses, so that the
 * file is not overwritten.
 */
#include "../prefs.h"

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "AtomicFile.h"

namespace ct {

namespace fs = std::filesystem;

namespace {

// The three groups of the file, one per value type: {"ints": {...}, "floats": {...}, "strings": {...}}.
constexpr const char* INTS = "ints";
constexpr const char* FLOATS = "floats";
constexpr const char* STRINGS = "strings";

// The shortest decimal that reads back as the same float, so the file shows 0.1 and not
// 0.100000001490116.
Json FloatJson(float v) {
    char buf[32];
    // Without a format or precision, to_chars writes the shortest text that round-trips. It adds
    // no terminating NUL, so the string is cut at r.ptr. Reading the text as a double gives the
    // double nearest to 0.1, which the JSON writer prints as 0.1.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Json(std::stod(std::string(buf, r.ptr)));
}

std::string UtcStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

std::unique_ptr<Prefs> Prefs::CreateService(World& w) {
    return std::make_unique<Prefs>(w, device::UserDataFolder(w.Setting("data-dir")));
}

Prefs::Prefs(World& w, std::string folder) : world_(w), folder_(std::move(folder)) {
    path_ = (fs::path(folder_) / FILE_NAME).string();
    Load();
}

// A key that is missing and a key that holds another type both give the default: get_if returns
// null for the wrong alternative, and nothing is converted. A value stored as a float is therefore
// not visible here.
int Prefs::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

// All or nothing: values are gathered in a local map and reach values_ after every group has
// passed, so one bad entry rejects the whole file.
void Prefs::Load() {
    std::error_code ec;
    // Temporary files of saves that a crash cut short; the store itself never depends on them.
    std::string leftover = std::string(FILE_NAME) + ".tmp-";
    for (auto& e : fs::directory_iterator(folder_, ec))
        if (e.path().filename().string().rfind(leftover, 0) == 0) fs::remove(e.path(), ec);
    // No file is the normal first start, so it is neither logged nor moved aside.
    if (!fs::exists(path_, ec)) return;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return MoveAside(std::string("cannot be examined: ") + std::strerror(errno));
    // Checked before opening, because opening a FIFO for reading would wait for a writer.
    if (!S_ISREG(st.st_mode)) return MoveAside("is not a regular file");
    if (static_cast<size_t>(st.st_size) > MAX_FILE_BYTES)
        return MoveAside("is " + std::to_string(st.st_size) + " bytes, more than the limit of 1 MB");
    std::ifstream in(path_, std::ios::binary);
    if (!in) return MoveAside(std::string("cannot be opened: ") + std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.empty()) return MoveAside("is empty");
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        return MoveAside(std::string("is not JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) return MoveAside("does not hold a JSON object");
    std::map<std::string, Value> loaded;
    // Runs accept on each entry of one group and returns the first complaint, or an empty string
    // if all is well. A group that is absent counts as empty. For {"ints": {"lives": "3"}} the
    // result is: "ints"."lives" is not an integer.
    auto group = [&](const char* name, auto&& accept) -> std::string {
        auto it = doc.find(name);
        if (it == doc.end()) return {};
        if (!it->is_object()) return std::string("\"") + name + "\" is not an object";
        for (auto& [key, v] : it->items()) {
            std::string why = accept(key, v);
            if (!why.empty()) return std::string("\"") + name + "\".\"" + key + "\" " + why;
        }
        return {};
    };
    std::string wrong = group(INTS, [&](const std::string& key, const Json& v) -> std::string {
        if (!v.is_number_integer()) return "is not an integer";
        auto n = v.get<int64_t>();
        // Compared as 64-bit before narrowing: 3000000000 is refused because int ends at
        // 2147483647, where a plain cast would have changed the value.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return "is out of range";
        loaded[key] = static_cast<int>(n);
        return {};
    });
    if (wrong.empty())
        wrong = group(FLOATS, [&](const std::string& key, const Json& v) -> std::string {
            // Whole numbers are accepted too, so a hand-edited 2 loads as 2.0.
            if (!v.is_number()) return "is not a number";
            loaded[key] = v.get<float>();
            return {};
        });
    if (wrong.empty())
        wrong = group(STRINGS, [&](const std::string& key, const Json& v) -> std::string {
            if (!v.is_string()) return "is not a string";
            loaded[key] = v.get<std::string>();
            return {};
        });
    if (!wrong.empty()) return MoveAside("has a wrong value: " + wrong);
    values_ = std::move(loaded);
}

// Renames the unusable file so that its content survives the next Save. If the rename fails, the
// file stays in place and blockedReason_ is set.
void Prefs::MoveAside(const std::string& cause) {
    std::string base = path_ + ".corrupt-" + UtcStamp();
    std::string target = base;
    std::error_code ec;
    // rename would replace an existing target, so a second bad file within the same second gets
    // "-1" after the stamp, a third "-2".
    for (int n = 1; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        blockedReason_ = path_ + " " + cause + " and could not be moved aside (" + std::strerror(errno) + ")";
        world_.log.Error("Preferences file " + blockedReason_ + "; starting with empty preferences, which will not be saved over it");
        return;
    }
    movedAside_ = target;
    world_.log.Error("Preferences file " + path_ + " " + cause + "; moved aside to " + target +
                     "; starting with empty preferences");
}

// Returns false, with the reason logged, when saving is blocked or the write fails; values_ is
// unchanged in both cases.
bool Prefs::Save() {
    if (!blockedReason_.empty()) {
        world_.log.Error("Preferences not saved: " + blockedReason_);
        return false;
    }
    Json doc = {{INTS, Json::object()}, {FLOATS, Json::object()}, {STRINGS, Json::object()}};
    for (auto& [key, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) doc[INTS][key] = *i;
        // Infinities and not-a-number have no JSON form; they are left out rather than making
        // the file unreadable.
        else if (auto* f = std::get_if<float>(&v)) { if (std::isfinite(*f)) doc[FLOATS][key] = FloatJson(*f); }
        else doc[STRINGS][key] = std::get<std::string>(v);
    }
    std::string text = doc.dump(2) + "\n";
    std::string error;
    if (!device::WriteFileAtomically(path_, text, error, faultHook_)) {
        world_.log.Error("Preferences not saved to " + path_ + ": " + error);
        return false;
    }
    return true;
}

}  // namespace ct
