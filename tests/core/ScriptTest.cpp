/*
 * A script is text with a time, an action and its arguments on each line; ParseScript reads it and
 * ScriptPlayer carries it out against a World, with one Tick before each Step. One test plays a
 * good script through to its quit line, the other checks that errors name the line or the cause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Recorder.h"
#include "platform/core/SceneLoader.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

TEST(Script, CallSetEchoDumpAndQuit) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "out");
    World w(QuietWorld());
    GameObject* go = w.CreateGameObject("Settings");
    go->SetTag("pengaturan");
    auto* r = go->AddComponent<Recorder>();
    GameObject* other = w.CreateGameObject("Other", &go->transform);
    // Ping adds the one run, and Aim puts the 7 into speed and the object at the path after @ into
    // target. Quotes keep words together, and echo joins its arguments with a space: ready to
    // dump.
    auto lines = ParseScript(R"(
# a comment, then a blank line

0    call Settings Recorder Ping
0    call Settings Recorder Aim [7,0,0] @Settings/Other
0.5  set Settings Recorder label "hello world"
0.5  echo "ready to" dump
1    dump out/state.json
2    quit
3    echo never
)");
    ScriptPlayer p(ScriptEnv{w, dir.path().string()}, lines);
    // The cap of 600 frames is 10 seconds; quit at 2 ends the loop long before it, so the echo at
    // 3 is not reached.
    for (int i = 0; i < 600 && !p.quitRequested(); ++i) {
        p.Tick();
        w.Step(1.0f / 60.0f);
    }
    EXPECT_TRUE(p.quitRequested());
    EXPECT_EQ(r->runs, 1);
    EXPECT_FLOAT_EQ(r->speed, 7.0f);
    EXPECT_EQ(r->target.get(), other);
    EXPECT_EQ(r->label, "hello world");
    EXPECT_TRUE(w.log.Contains("ready to dump"));
    EXPECT_FALSE(w.log.Contains("never"));
    std::ifstream in(dir.File("out/state.json"));
    ASSERT_TRUE(in);
    Json d = Json::parse(in);
    ASSERT_EQ(d["objects"].size(), 2u);
    Json s = d["objects"][0];
    EXPECT_EQ(s["path"], "Settings");
    EXPECT_EQ(s["tag"], "pengaturan");
    EXPECT_EQ(s["components"][0]["type"], "Recorder");
    EXPECT_EQ(s["components"][0]["fields"]["label"], "hello world");
    EXPECT_EQ(s["components"][0]["fields"]["target"], "Settings/Other");
    EXPECT_EQ(d["objects"][1]["path"], "Settings/Other");
}

struct BadLine {
    const char* text;
    const char* mention;
};

TEST(Script, BadLinesNameTheirLine) {
    World w(QuietWorld());
    w.CreateGameObject("A")->AddComponent<Recorder>();
    for (BadLine b : {BadLine{"0 echo ok\nsoon echo x", "line 2"}, BadLine{"0 fly away", "unknown action"},
                      BadLine{"1 echo a\n0.5 echo b", "decrease"}, BadLine{"0 echo \"open", "quote"}}) {
        try {
            ParseScript(b.text);
            ADD_FAILURE() << b.text;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(b.mention), std::string::npos) << e.what();
        }
    }
    // Errors found while playing also name the line.
    for (const char* text : {"0 call A Recorder Fly", "0 call Nobody Recorder Ping", "0 set A Recorder speed \"fast\""}) {
        ScriptPlayer p(ScriptEnv{w, ""}, ParseScript(std::string("# x\n") + text));
        try {
            p.Tick();
            ADD_FAILURE() << text;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ct::test
