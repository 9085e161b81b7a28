// The cratertown program.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/core/SceneLoader.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace ct;

namespace {

// Printed to stdout for --help and to stderr after a bad option, so a change to the chain of
// comparisons in ParseOptions needs a matching change here.
const char* USAGE =
    "usage: cratertown [options]\n"
    "  --scene NAME|FILE      start on this scene (a name from the build list or a scene file)\n"
    "  --headless             no window, no sound; fixed frames of 1/fps seconds\n"
    "  --frames N             stop after N frames\n"
    "  --fps N                frames per second of a headless run (default 60)\n"
    "  --seed N               seed of the game's random numbers (default 1)\n"
    "  --script FILE          play a script of timed actions\n"
    "  --data-dir DIR         where preferences and saved pictures live\n"
    "  --config-url URL       remote configuration server\n"
    "  --ca-file FILE         trust these certificates instead of the system's (HTTPS)\n"
    "  --ads-standin FILE     what the stand-in ad networks do (fill, delays, failures, viewer)\n"
    "  --screenshot-dir DIR   where screenshots are written\n"
    "  --clock-offset-days N  shift the game's clock by N days (for trying day changes)\n"
    "  --network MODE         auto (the device's route report), offline, lan or carrier\n"
    "  --probe-url URL        address of the reachability check (answers 204 when online)\n"
    "  --fullscreen           start full screen (F11 toggles)\n"
    "  --size WxH             window size (default 1280x720)\n"
    "  --debris-budget N      most loose debris bodies alive at once (default 300; 0: no cap)\n"
    "  --quality LEVEL        low, medium or high drawing (default: from the OpenGL renderer)\n";

// An empty string means the option was not given; main passes most of these texts on to the
// world's settings unchanged. frames = -1 means no limit, and no user can type it because
// ParseOptions accepts only 0 and up.
struct Options {
    std::string scene, script, dataDir, configUrl, caFile, adsStandIn, screenshotDir, debrisBudget, clockOffsetDays,
        network = "auto", probeUrl;
    bool headless = false, fullscreen = false;
    long frames = -1;
    double fps = 60;
    uint64_t seed = 1;
    int width = 1280, height = 720;
    std::string quality;
};

// A number option's value: the whole text a finite number within [min, max]. The message names the
// option and quotes the value.
template <class T>
T NumberOption(const std::string& option, const std::string& text, T min, T max) {
    // from_chars skips no blanks, takes no leading '+' and ignores the locale. For an unsigned T
    // it takes no minus sign either, so "--seed -1" ends as "not a whole number" instead of
    // wrapping to a huge seed.
    T v{};
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, v);
    const char* kind = std::is_integral_v<T> ? "a whole number" : "a number";
    // Tested before the check for left-over text, since a number too big for T leaves v unset and
    // deserves its own message.
    if (ec == std::errc::result_out_of_range) throw std::runtime_error(option + ": '" + text + "' is out of range");
    // The stop test refuses a number with a tail: "60fps" parses as 60 but stops at the 'f'.
    if (ec != std::errc() || stop != end) throw std::runtime_error(option + ": '" + text + "' is not " + kind);
    // from_chars also reads "inf" and "nan". NaN has to be caught here because both comparisons of
    // the range check below are false for it, which would let it through.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v)) throw std::runtime_error(option + ": '" + text + "' is not a finite number");
    if (v < min || v > max) {
        std::ostringstream range;
        range << min << " to " << max;
        throw std::runtime_error(option + ": '" + text + "' is out of range (" + range.str() + ")");
    }
    return v;
}

// Errors leave by exception and the result is true on every return. A repeated option overwrites
// the earlier one, so "--seed 1 --seed 2" runs with 2.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so that the loop does not read the value as
        // an option. The text is taken as it stands: "--scene --headless" asks for a scene called
        // "--headless".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--scene") o.scene = value();
        else if (a == "--headless") o.headless = true;
        else if (a == "--frames") o.frames = NumberOption<long>(a, value(), 0, std::numeric_limits<int>::max());
        else if (a == "--fps") o.fps = NumberOption<double>(a, value(), 1e-3, 1e4);
        else if (a == "--seed") o.seed = NumberOption<uint64_t>(a, value(), 0, std::numeric_limits<uint64_t>::max());
        else if (a == "--script") o.script = value();
        else if (a == "--data-dir") o.dataDir = value();
        else if (a == "--config-url") o.configUrl = value();
        else if (a == "--ca-file") o.caFile = value();
        else if (a == "--ads-standin") o.adsStandIn = value();
        else if (a == "--screenshot-dir") o.screenshotDir = value();
        else if (a == "--clock-offset-days") {
            // The number is parsed only to check it; the typed text itself is what goes on to the
            // settings. Fractions and negative values pass, for example "-1.5".
            o.clockOffsetDays = value();
            char* end = nullptr;
            double days = std::strtod(o.clockOffsetDays.c_str(), &end);
            // end equal to the start means that nothing was read, as with an empty text; a
            // character left at end means a tail such as the 'd' of "2d".
            if (end == o.clockOffsetDays.c_str() || *end != '\0' || !std::isfinite(days))
                throw std::runtime_error("--clock-offset-days: \"" + o.clockOffsetDays + "\" is not a number of days");
        }
        else if (a == "--network") {
            o.network = value();
            if (o.network != "auto" && o.network != "offline" && o.network != "lan" && o.network != "carrier")
                throw std::runtime_error("--network takes auto, offline, lan or carrier");
        } else if (a == "--probe-url") o.probeUrl = value();
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--debris-budget") o.debrisBudget = std::to_string(NumberOption<int>(a, value(), 0, 1000000));
        else if (a == "--quality") {
            o.quality = value();
            if (o.quality != "low" && o.quality != "medium" && o.quality != "high")
                throw std::runtime_error("--quality must be low, medium or high, not '" + o.quality + "'");
        }
        else if (a == "--size") {
            std::string v = value();
            // Splits at the first 'x': "800x600" gives "800" and "600". A second 'x' lands in the
            // height, where NumberOption refuses it as left-over text.
            size_t x = v.find('x');
            if (x == std::string::npos) throw std::runtime_error(a + ": '" + v + "' is not WIDTHxHEIGHT");
            o.width = NumberOption<int>(a + " (width)", v.substr(0, x), 1, 16384);
            o.height = NumberOption<int>(a + " (height)", v.substr(x + 1), 1, 16384);
        } else if (a == "--help" || a == "-h") {
            // Leaves at once, so later arguments are not looked at, while a bad option before this
            // one has already thrown.
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    return true;
}

// The build list: assets/build.json {"scenes": ["scenes/Splash.json", ...]}, build index 0 first.
std::vector<std::string> ReadBuildList(World& w) {
    // A missing file gives an empty list without a message. A fault inside the file is logged, and
    // the names read before it stay in the list.
    std::vector<std::string> list;
    std::ifstream in(w.assets.Resolve("build.json"));
    if (!in) return list;
    try {
        Json j = Json::parse(in);
        for (auto& s : j.at("scenes")) list.push_back(s.get<std::string>());
    } catch (const std::exception& e) {
        w.log.Error(std::string("build.json: ") + e.what());
    }
    return list;
}

}  // namespace

// The exit status is 0 for a normal end, 1 when the scene cannot be loaded or set up, and 2 for
// bad options or a script that cannot be read, parsed or played.
int main(int argc, char** argv) {
    Options opt;
    try {
        ParseOptions(argc, argv, opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratertown: %s\n%s", e.what(), USAGE);
        return 2;
    }
    WorldOptions wo;
    wo.seed = opt.seed;
    World world(wo);
    // The settings are filled before the first GetService call below, so a service that reads them
    // while it is being made finds them in place.
    world.settings["data-dir"] = opt.dataDir;
    world.settings["config-url"] = opt.configUrl;
    world.settings["ca-file"] = opt.caFile;
    world.settings["ads-standin"] = opt.adsStandIn;
    world.settings["screenshot-dir"] = opt.screenshotDir;
    world.settings["debris-budget"] = opt.debrisBudget;
    world.settings["clock-offset-days"] = opt.clockOffsetDays;
    world.settings["network"] = opt.network;
    world.settings["probe-url"] = opt.probeUrl;
    if (opt.headless) {
        // The key is added only for a headless run; a windowed run leaves it out instead of
        // storing a "0".
        world.settings.insert_or_assign("headless", std::string(1, '1'));
        world.sceneLoadSliceObjects = 64;
    }
    // Needs the world first: the path is resolved through its assets and a parse error goes to its
    // log.
    world.SetBuildList(ReadBuildList(world));
    // The player's preferences are read now, so that a broken file is reported at start.
    world.GetService<Prefs>();

    // Stays null without --script, which the frame loop tests. Being declared after world, it is
    // destroyed before it.
    std::unique_ptr<ScriptPlayer> script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script);
        if (!in) {
            std::fprintf(stderr, "cratertown: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        try {
            // Parsed before any window opens or scene loads, so a faulty script ends the run early
            // with status 2.
            auto lines = ParseScript(ss.str());
            std::string base = std::filesystem::current_path().string();
            script = std::make_unique<ScriptPlayer>(ScriptEnv{world, base}, std::move(lines));
        } catch (const ScriptError& e) {
            std::fprintf(stderr, "cratertown: %s: %s\n", opt.script.c_str(), e.what());
            return 2;
        }
    }

    // Services the whole run needs, in frame order: input is sampled first.
    world.GetService<Input>();
    RenderService& render = world.GetService<RenderService>();
    world.GetService<FrameStatsOverlay>();
    // The player's level comes back from the preferences; --quality overrides it for this run only.
    render.RememberQualityInPrefs();
    // ParseOptions has let through only the three level names, so the last branch can stand for
    // "high" without a test.
    if (!opt.quality.empty())
        render.SetQuality(opt.quality == "low" ? QualityLevel::Low : opt.quality == "medium" ? QualityLevel::Medium : QualityLevel::High);
    if (!opt.headless) {
        WindowOptions win;
        win.width = opt.width;
        win.height = opt.height;
        win.fullscreen = opt.fullscreen;
        // Failing to open a window is not fatal: without one, the hasWindow() test further down
        // picks the fixed-step loop.
        if (!render.OpenWindow(win)) world.log.Warning("No window could be opened; running without one");
    }

    try {
        // --scene wins over the build list, whose first entry is the default. With neither, the
        // run goes on without loading a scene.
        if (!opt.scene.empty()) world.LoadSceneNow(opt.scene);
        else if (world.sceneCountInBuildSettings() > 0) world.LoadSceneNow(world.BuildList()[0]);
        else world.log.Warning("The build list is empty and no --scene was given");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratertown: %s\n", e.what());
        return 1;
    }
    // A component whose set-up threw leaves the scene broken: the run fails rather than plays on.
    auto setupFailed = [&] {
        // Asked after the load, before each frame and after the loop, because components set up
        // during play can fail too. Each call that finds a failure prints the message.
        if (world.setupFailures == 0) return false;
        std::fprintf(stderr, "cratertown: the scene failed to start: %s\n", world.firstSetupFailure.c_str());
        return true;
    };
    if (setupFailed()) return 1;

    int status = 0;
    // Runs before each frame in both kinds of loop; false ends the run. The set-up check comes
    // first so that the script does not act on a broken scene. A quit asked for by the script
    // leaves status at 0.
    auto tick = [&]() -> bool {
        if (setupFailed()) {
            status = 1;
            return false;
        }
        if (!script) return true;
        try {
            script->Tick();
        } catch (const ScriptError& e) {
            world.log.Error(e.what());
            status = 2;
            return false;
        }
        return !script->quitRequested();
    };

    if (opt.headless || !render.hasWindow()) {
        // Each frame advances the game by the same dt however long it took to compute: at 60 fps
        // that is 1/60, about 0.0167 seconds.
        float dt = static_cast<float>(1.0 / opt.fps);
        // A negative limit never stops the loop by count, while --frames 0 skips it entirely,
        // script included.
        for (long f = 0; opt.frames < 0 || f < opt.frames; ++f) {
            if (!tick()) break;
            world.Step(dt);
            if (world.quitRequested()) break;
            if (opt.frames < 0 && !script) {
                // Without a frame limit or a script a headless run would never end.
                if (f >= static_cast<long>(opt.fps * 10)) break;
            }
            // With --frames given, a finished script does not end the run; the remaining frames
            // are still stepped.
            if (script && script->finished() && opt.frames < 0) break;
        }
        // The last step comes after the last tick, so a failure in it is found only here. Testing
        // status first keeps an earlier code and avoids printing the message twice.
        if (status == 0 && setupFailed()) status = 1;
    } else {
        WindowLoopOptions lo;
        // The cast loses nothing, because --frames is limited to the range of int; -1 passes
        // through as no limit.
        lo.maxFrames = static_cast<int>(opt.frames);
        lo.perFrame = tick;
        RunWindowLoop(world, lo);
        if (status == 0 && setupFailed()) status = 1;
    }
    return status;
}
