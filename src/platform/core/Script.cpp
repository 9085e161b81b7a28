/*
 * Turns script text into a list of timed lines, plays them against a running world, and holds the
 * core actions and the JSON dump. ParseScript looks up each line's action, so actions must be
 * registered before a script is parsed. ScriptPlayer::Tick later finds the same action by name and
 * runs it with the player's ScriptEnv, whose quitRequested flag holds back the lines that follow.
 * Quoted tokens carry a leading \x01 from Tokenize onwards; Arg strips it, and ArgJson uses it to
 * tell text from JSON.
 */
#include "Script.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SceneLoader.h"
#include "Schema.h"

namespace ct {

// A function-local static is built on first use, so registrations from static initialisers in
// other source files cannot arrive before the table exists.
ScriptActions& ScriptActions::Get() {
    static ScriptActions a;
    return a;
}

// Registering a name again replaces the earlier action. The result is a constant true, there to
// give CT_SCRIPT_ACTION's static something to be initialised with.
bool ScriptActions::Register(const std::string& name, ScriptAction a) {
    actions_[name] = std::move(a);
    return true;
}

const ScriptAction* ScriptActions::Find(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

static std::string LineError(int n, const std::string& what) { return "script line " + std::to_string(n) + ": " + what; }

// Splits on blanks; double quotes group (and are removed); brackets group JSON lists.
static std::vector<std::string> Tokenize(const std::string& line, int n) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash keeps the next character as it stands: \" gives a quote, and \n
                // gives the letter n, not a line break.
                if (line[i] == '\\' && i + 1 < line.size()) { tok += line[i + 1]; i += 2; continue; }
                if (line[i] == '"') { closed = true; ++i; break; }
                tok += line[i++];
            }
            if (!closed) throw ScriptError(LineError(n, "unclosed double quote"));
            // Without the mark, "5" and 5 would look the same to ArgJson; with it, the first stays
            // a string and the second becomes a number.
            out.push_back("\x01" + tok);  // marks a quoted token
            continue;
        }
        int depth = 0;
        // Blanks end a token only outside brackets, so [10, 0, 10] stays one argument. An unclosed
        // bracket takes the rest of the line.
        while (i < line.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(line[i])))) {
            if (line[i] == '[' || line[i] == '{') ++depth;
            if (line[i] == ']' || line[i] == '}') --depth;
            tok += line[i++];
        }
        out.push_back(tok);
    }
    return out;
}

static std::string Unquote(const std::string& t) { return !t.empty() && t[0] == '\x01' ? t.substr(1) : t; }

std::vector<ScriptLine> ParseScript(const std::string& text) {
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    double last = 0;
    while (std::getline(in, raw)) {
        ++n;
        // In a file with CRLF line ends, a blank line would otherwise hold a lone \r, pass the
        // blank test below and be rejected as malformed.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        auto toks = Tokenize(raw, n);
        if (toks.size() < 2) throw ScriptError(LineError(n, "expected TIME ACTION ARGS..."));
        ScriptLine l;
        l.number = n;
        try {
            size_t used = 0;
            l.time = std::stod(toks[0], &used);
            // stod stops at the first character it cannot use, so the length check is what rejects
            // 1.5s. It also reads inf and nan, which isfinite rejects. The throw lands in the
            // catch below, so all these cases share one message.
            if (used != toks[0].size() || !std::isfinite(l.time) || l.time < 0) throw std::invalid_argument("time");
        } catch (const std::exception&) {
            throw ScriptError(LineError(n, "'" + Unquote(toks[0]) + "' is not a time in seconds"));
        }
        // Equal times are allowed and run in file order.
        if (l.time + 1e-12 < last) throw ScriptError(LineError(n, "times must not decrease"));
        last = l.time;
        l.action = Unquote(toks[1]);
        // Checked at parse time, so a misspelt action fails before any line has run, and Tick can
        // use the result of Find without a null test.
        if (!ScriptActions::Get().Find(l.action)) throw ScriptError(LineError(n, "unknown action '" + l.action + "'"));
        for (size_t i = 2; i < toks.size(); ++i) l.args.push_back(toks[i]);
        lines.push_back(std::move(l));
    }
    return lines;
}

ScriptPlayer::ScriptPlayer(ScriptEnv env, std::vector<ScriptLine> lines) : env_(std::move(env)), lines_(std::move(lines)) {}

void ScriptPlayer::Tick() {
    // A negative start_ means not started yet. The clock begins at the first Tick, so a line at
    // time 0 runs in that same call.
    if (start_ < 0) start_ = env_.world.time.unscaledTime;
    double now = env_.world.time.unscaledTime - start_;
    // One call catches up on everything due: at now = 0.7, lines at 0.5 and 0.6 both run, in
    // order. The quit flag is tested before each line, so a line after quit does not run even at
    // the same time.
    while (next_ < lines_.size() && lines_[next_].time <= now + 1e-9 && !env_.quitRequested) {
        // next_ moves on before the action runs, so a line that throws is not repeated by a later
        // Tick.
        const ScriptLine& l = lines_[next_++];
        const ScriptAction* a = ScriptActions::Get().Find(l.action);
        try {
            (*a)(env_, l);
        } catch (const ScriptError& e) {
            throw ScriptError(LineError(l.number, e.what()));
        } catch (const std::exception& e) {
            throw ScriptError(LineError(l.number, e.what()));
        }
    }
}

// ---- the core's actions -----------------------------------------------------------------------

static std::string Arg(const ScriptLine& l, size_t i) {
    // Indexes count from 0 but the message counts from 1: a missing Arg(l, 2) is reported as
    // argument 3.
    if (i >= l.args.size()) throw ScriptError(l.action + ": missing argument " + std::to_string(i + 1));
    return Unquote(l.args[i]);
}

// Quoted tokens and those starting with @ become strings without a parse. The rest is tried as
// JSON: 5 gives a number, [10,0,10] an array, true a boolean.
static Json ArgJson(const std::string& raw) {
    if (!raw.empty() && raw[0] == '\x01') return Json(raw.substr(1));
    if (!raw.empty() && raw[0] == '@') return Json(raw);
    try {
        return Json::parse(raw);
    } catch (const std::exception&) {
        // A bare word is taken as a string.
        return Json(raw);
    }
}

// Returns the first live component of that type and throws when there is none, so callers need no
// null test. The object keeps ownership.
static Component* FindComponent(World& w, const std::string& path, const std::string& type) {
    GameObject* go = w.FindByPath(path);
    if (!go) throw ScriptError("no object at path '" + path + "'");
    for (auto& c : go->components())
        if (!c->IsDestroying() && c->typeName() == type) return c.get();
    throw ScriptError("'" + path + "' has no component " + type);
}

std::string ScriptOutputPath(const ScriptEnv& env, const ScriptLine& l, const std::string& p) {
    std::filesystem::path fp(p);
    if (fp.is_relative() && !env.baseDir.empty()) fp = std::filesystem::path(env.baseDir) / fp;
    // A mistyped folder is an error, not a new folder nobody looks in.
    std::error_code ec;
    // A bare file name has no parent path; "." stands in for it, since an empty path would fail
    // the folder test.
    std::filesystem::path dir = fp.has_parent_path() ? fp.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(dir, ec))
        throw ScriptError(l.action + ": the folder '" + dir.string() + "' does not exist (writing '" + p + "')");
    return fp.string();
}

static void ActionCall(ScriptEnv& env, const ScriptLine& l) {
    Component* c = FindComponent(env.world, Arg(l, 0), Arg(l, 1));
    std::string op = Arg(l, 2);
    if (!c->typeInfo() || !c->typeInfo()->FindOperation(op)) throw ScriptError(c->typeName() + " has no operation '" + op + "'");
    std::vector<Json> args;
    for (size_t i = 3; i < l.args.size(); ++i) args.push_back(ArgJson(l.args[i]));
    const OperationInfo* info = c->typeInfo()->FindOperation(op);
    // Only a surplus is refused here; a shorter list is passed on to the operation.
    if (args.size() > info->arity) throw ScriptError(op + " takes " + std::to_string(info->arity) + " arguments");
    LoadContext ctx{env.world, "<script>", env.world.PathOf(c->gameObject()), op, {}, {}};
    try {
        info->call(c, args, ctx);
    } catch (const LoadError& e) {
        throw ScriptError(e.what());
    }
}

static void ActionSet(ScriptEnv& env, const ScriptLine& l) {
    Component* c = FindComponent(env.world, Arg(l, 0), Arg(l, 1));
    try {
        SetField(c, Arg(l, 2), ArgJson(l.args.size() > 3 ? l.args[3] : throw ScriptError("set: missing value")));
    } catch (const LoadError& e) {
        throw ScriptError(e.what());
    }
}

static void ActionEcho(ScriptEnv& env, const ScriptLine& l) {
    std::string text;
    for (size_t i = 0; i < l.args.size(); ++i) text += (i ? " " : "") + Unquote(l.args[i]);
    env.world.log.Info(text);
}

// The flag is set in the player's own copy of the environment, so it is read through
// ScriptPlayer::quitRequested(), not from the ScriptEnv given to the constructor.
static void ActionQuit(ScriptEnv& env, const ScriptLine&) { env.quitRequested = true; }

static void ActionDump(ScriptEnv& env, const ScriptLine& l) { WriteDump(env.world, ScriptOutputPath(env, l, Arg(l, 0))); }

CT_SCRIPT_ACTION(call, ActionCall)
CT_SCRIPT_ACTION(set, ActionSet)
CT_SCRIPT_ACTION(echo, ActionEcho)
CT_SCRIPT_ACTION(quit, ActionQuit)
CT_SCRIPT_ACTION(dump, ActionDump)

// ---- dumps -------------------------------------------------------------------------------------

static std::vector<DumpExtension>& Extensions() {
    static std::vector<DumpExtension> e;
    return e;
}

bool RegisterDumpExtension(DumpExtension e) {
    Extensions().push_back(std::move(e));
    return true;
}

void WriteDump(World& w, const std::string& path) {
    Json doc;
    doc["scene"] = w.activeScene().name;
    doc["time"] = w.time.time;
    doc["timeScale"] = w.time.timeScale;
    doc["frame"] = w.time.frameCount;
    Json objs = Json::array();
    SaveContext sc{w};
    for (GameObject* go : w.AllGameObjects()) {
        if (go->IsDestroying()) continue;
        Json o;
        o["path"] = w.PathOf(go);
        o["name"] = go->name;
        o["tag"] = go->tag();
        o["layer"] = go->layer();
        o["activeSelf"] = go->activeSelf();
        o["activeInHierarchy"] = go->activeInHierarchy();
        Vec3 p = go->transform.position(), e = go->transform.eulerAngles(), s = go->transform.lossyScale();
        o["position"] = {p.x, p.y, p.z};
        o["rotation"] = {e.x, e.y, e.z};
        o["scale"] = {s.x, s.y, s.z};
        o["instanceId"] = go->GetInstanceID();
        Json comps = Json::array();
        for (auto& cp : go->components()) {
            Component* c = cp.get();
            if (c->IsDestroying()) continue;
            Json cj;
            cj["type"] = c->typeName();
            cj["enabled"] = c->enabled();
            // Starts as an empty object so that a component without type information is dumped
            // with {} and not null.
            Json fields = Json::object();
            if (c->typeInfo())
                for (auto& f : c->typeInfo()->fields) {
                    try {
                        fields[f.name] = f.write(c, sc);
                    } catch (const std::exception&) {
                        // A field whose writer throws is dumped as null, so the rest of the dump
                        // is still written.
                        fields[f.name] = nullptr;
                    }
                }
            cj["fields"] = fields;
            comps.push_back(cj);
        }
        o["components"] = comps;
        // Extensions run once the core entries are in place and before the object is copied into
        // the list; later additions to o would be lost. The void pointer they receive is a Json.
        for (auto& ext : Extensions()) ext(w, *go, &o);
        objs.push_back(o);
    }
    doc["objects"] = objs;
    // Opening truncates the file, so it waits until the document is complete: an exception while
    // gathering leaves an older dump untouched.
    std::ofstream out(path, std::ios::binary);
    if (!out) throw ScriptError("cannot write '" + path + "'");
    out << doc.dump(1) << "\n";
}

}  // namespace ct
