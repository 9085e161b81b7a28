// The preferences store: integers, floats and strings by key, kept for the player across runs.
//
//   auto& prefs = world().GetService<Prefs>();
//   int day = prefs.GetInt("WeeklyReward_CurrentDay", 1);
//   prefs.SetString("WeeklyReward_LastDate", text);
//   prefs.Save();
//
// Contract:
// - The store is read once, when the world first asks for it, from "prefs.json" in the data
//   folder: the world's "data-dir" setting (the program's --data-dir), else $XDG_DATA_HOME/cratertown,
//   else ~/.local/share/cratertown. A missing file is an empty store.
// - A file that cannot be read back (empty, truncated, not JSON, values of the wrong type, larger
//   than 1 MB) is never overwritten: it is renamed to "prefs.json.corrupt-<UTC timestamp>" beside
//   itself, an error naming both files and the cause is logged, and the store starts empty.
// - Set* and Delete* change memory only; nothing reaches the disk before Save.
// - Save is atomic and durable: the whole store goes to a temporary file beside prefs.json, which
//   is flushed to the disk and renamed over it, then the folder itself is flushed. A crash or kill
//   at any instant leaves either the old or the new contents. A save that fails (full disk, I/O
//   error, read-only folder) logs an error naming the file and the cause, leaves the old file as
//   it was, keeps every value in memory, and returns false; a later Save may still succeed.
// - A key holds one value of one type; setting another type replaces it. Reading a key that is
//   absent or of another type gives the default.
// - Frame thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core.h"

namespace ct {

class Prefs : public Service {
public:
    static constexpr const char* FILE_NAME = "prefs.json";
    static constexpr size_t MAX_FILE_BYTES = 1024 * 1024;

    static std::unique_ptr<Prefs> CreateService(World& w);
    // A store kept in `folder` (made when the first save needs it), loaded now.
    Prefs(World& w, std::string folder);

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
    void SetInt(const std::string& key, int value) { values_[key] = value; }
    void SetFloat(const std::string& key, float value) { values_[key] = value; }
    void SetString(const std::string& key, const std::string& value) { values_[key] = value; }
    void DeleteKey(const std::string& key) { values_.erase(key); }
    void DeleteAll() { values_.clear(); }

    // Writes the whole store to disk (see the contract above). True only once the new file is in
    // place and flushed.
    bool Save();

    const std::string& folder() const { return folder_; }
    const std::string& filePath() const { return path_; }
    // Where the unreadable file found at start was moved; empty when there was none.
    const std::string& movedAside() const { return movedAside_; }

    // Test seam for I/O faults. Called before each step of a save with its name ("open", "write",
    // "fsync", "close", "rename", "fsync-folder"); a non-zero errno value makes that step fail
    // exactly as the system call would have. Unset in the game.
    using FaultHook = std::function<int(std::string_view step)>;
    void SetFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    void MoveAside(const std::string& cause);

    World& world_;
    std::string folder_, path_, movedAside_;
    std::map<std::string, Value> values_;
    // Set when an unreadable file could not be moved aside: saving would overwrite it.
    std::string blockedReason_;
    FaultHook faultHook_;
};

}  // namespace ct
