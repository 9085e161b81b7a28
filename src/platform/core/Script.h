// Scripted runs (`cratertown --script FILE`): a text file of timed actions.
//
//   # comment
//   0.5  call Settings TerrainDeformer MakeCrater [10,0,10] 5 0.02
//   1.0  tap 640 360
//   2    dump out/state.json
//   3    quit
//
// Each line is TIME ACTION ARGS…; TIME in seconds since the start, non-decreasing; arguments
// with spaces are written in double quotes. Actions are registered by the parts of the platform
// that own them (the core registers call, set, dump, echo, quit; input registers tap, drag…).
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ct {

class World;

struct ScriptLine {
    int number = 0;   // 1-based line in the file
    double time = 0;
    std::string action;
    std::vector<std::string> args;
};

// A bad line: the run stops with this message (which names the line) and exit status 2.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptEnv {
    World& world;
    std::string baseDir;      // folder relative paths in the script are taken from
    bool quitRequested = false;
};

using ScriptAction = std::function<void(ScriptEnv&, const ScriptLine&)>;

// Process-wide table of actions, filled before main() and read-only afterwards.
class ScriptActions {
public:
    static ScriptActions& Get();
    bool Register(const std::string& name, ScriptAction a);
    const ScriptAction* Find(const std::string& name) const;

private:
    std::map<std::string, ScriptAction> actions_;
};

#define CT_SCRIPT_ACTION(NAME, FN) \
    static const bool ct_script_action_##NAME [[maybe_unused]] = ::ct::ScriptActions::Get().Register(#NAME, FN);

// Reads a script file; throws ScriptError naming the line on a syntax error or unknown action.
std::vector<ScriptLine> ParseScript(const std::string& text);

// Plays the lines whose time has come (time measured by world.time.unscaledTime since Begin()).
class ScriptPlayer {
public:
    ScriptPlayer(ScriptEnv env, std::vector<ScriptLine> lines);
    // Runs the due lines; throws ScriptError from a failing line.
    void Tick();
    bool finished() const { return next_ >= lines_.size(); }
    bool quitRequested() const { return env_.quitRequested; }

private:
    ScriptEnv env_;
    std::vector<ScriptLine> lines_;
    size_t next_ = 0;
    double start_ = -1;
};

// Where an action writes the file `path` (relative to the script's folder); throws ScriptError
// naming the path when its folder does not exist.
std::string ScriptOutputPath(const ScriptEnv& env, const ScriptLine& l, const std::string& path);

// Writes the dump document (objects, components with their fields, terrains) to `path`.
void WriteDump(World& w, const std::string& path);
// Hooks that add sections to the dump (the terrain adds its maps). Called with the object and
// its JSON entry; process-wide, registered before main().
using DumpExtension = std::function<void(World&, const class GameObject&, void* jsonEntry)>;
bool RegisterDumpExtension(DumpExtension e);

}  // namespace ct
