// The cratertown program.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/core/SceneLoader.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace ct;

namespace {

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
    "  --screenshot-dir DIR   where screenshots are written\n"
    "  --network MODE         auto (the device's route report), offline, lan or carrier\n"
    "  --probe-url URL        address of the reachability check (answers 204 when online)\n"
    "  --fullscreen           start full screen (F11 toggles)\n"
    "  --size WxH             window size (default 1280x720)\n"
    "  --debris-budget N      most loose debris bodies alive at once (default 300; 0: no cap)\n"
    "  --quality LEVEL        low, medium or high drawing (default: from the OpenGL renderer)\n";

struct Options {
    std::string scene, script, dataDir, configUrl, caFile, screenshotDir, debrisBudget, network = "auto", probeUrl;
    bool headless = false, fullscreen = false;
    long frames = -1;
    double fps = 60;
    uint64_t seed = 1;
    int width = 1280, height = 720;
    std::string quality;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--scene") o.scene = value();
        else if (a == "--headless") o.headless = true;
        else if (a == "--frames") o.frames = std::stol(value());
        else if (a == "--fps") o.fps = std::stod(value());
        else if (a == "--seed") o.seed = std::stoull(value());
        else if (a == "--script") o.script = value();
        else if (a == "--data-dir") o.dataDir = value();
        else if (a == "--config-url") o.configUrl = value();
        else if (a == "--ca-file") o.caFile = value();
        else if (a == "--screenshot-dir") o.screenshotDir = value();
        else if (a == "--network") {
            o.network = value();
            if (o.network != "auto" && o.network != "offline" && o.network != "lan" && o.network != "carrier")
                throw std::runtime_error("--network takes auto, offline, lan or carrier");
        } else if (a == "--probe-url") o.probeUrl = value();
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--debris-budget") o.debrisBudget = std::to_string(std::stoi(value()));
        else if (a == "--quality") {
            o.quality = value();
            if (o.quality != "low" && o.quality != "medium" && o.quality != "high")
                throw std::runtime_error("--quality must be low, medium or high, not '" + o.quality + "'");
        }
        else if (a == "--size") {
            std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2) throw std::runtime_error("--size WxH");
        } else if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    if (o.fps <= 0) throw std::runtime_error("--fps must be positive");
    return true;
}

// The build list: assets/build.json {"scenes": ["scenes/Splash.json", ...]}, build index 0 first.
std::vector<std::string> ReadBuildList(World& w) {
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
    world.settings["data-dir"] = opt.dataDir;
    world.settings["config-url"] = opt.configUrl;
    world.settings["ca-file"] = opt.caFile;
    world.settings["screenshot-dir"] = opt.screenshotDir;
    world.settings["debris-budget"] = opt.debrisBudget;
    world.settings["network"] = opt.network;
    world.settings["probe-url"] = opt.probeUrl;
    if (opt.headless) {
        world.settings.insert_or_assign("headless", std::string(1, '1'));
        world.sceneLoadSliceObjects = 64;
    }
    world.SetBuildList(ReadBuildList(world));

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
    if (!opt.quality.empty())
        render.SetQuality(opt.quality == "low" ? QualityLevel::Low : opt.quality == "medium" ? QualityLevel::Medium : QualityLevel::High);
    if (!opt.headless) {
        WindowOptions win;
        win.width = opt.width;
        win.height = opt.height;
        win.fullscreen = opt.fullscreen;
        if (!render.OpenWindow(win)) world.log.Warning("No window could be opened; running without one");
    }

    try {
        if (!opt.scene.empty()) world.LoadSceneNow(opt.scene);
        else if (world.sceneCountInBuildSettings() > 0) world.LoadSceneNow(world.BuildList()[0]);
        else world.log.Warning("The build list is empty and no --scene was given");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratertown: %s\n", e.what());
        return 1;
    }

    int status = 0;
    auto tick = [&]() -> bool {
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
        float dt = static_cast<float>(1.0 / opt.fps);
        for (long f = 0; opt.frames < 0 || f < opt.frames; ++f) {
            if (!tick()) break;
            world.Step(dt);
            if (world.quitRequested()) break;
            if (opt.frames < 0 && !script) {
                // Without a frame limit or a script a headless run would never end.
                if (f >= static_cast<long>(opt.fps * 10)) break;
            }
            if (script && script->finished() && opt.frames < 0) break;
        }
    } else {
        WindowLoopOptions lo;
        lo.maxFrames = static_cast<int>(opt.frames);
        lo.perFrame = tick;
        RunWindowLoop(world, lo);
    }
    return status;
}
