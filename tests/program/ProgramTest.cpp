// Runs the cratertown program itself, headless, with a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core.h"
#include "support/TempDir.h"

namespace ct {
namespace {

// Runs the built program as a child process through the shell and judges it from outside: by exit
// status, by the text on stderr and by the files it writes. Scripts and scenes made for a test go
// into a temporary directory, which RunGame makes the working directory, so relative paths such as
// out/dump.json land there. RunGame sends stderr to stderr.txt in that directory and a second run
// overwrites it, so a test must read the file before it runs the program again. FindObject then
// looks up single objects in a parsed state dump.
int RunGame(const std::string& args, const test::TempDir& dir) {
    std::string cmd = "cd '" + dir.path().string() + "' && '" CT_CRATERTOWN_EXE "' " + args + " 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so an exit with 2 has to be unpacked
    // before it compares equal to 2. The -1 stands for a shell that did not exit normally, and
    // matches neither 0 nor 2, the statuses the tests look for.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A file that can't be opened gives an empty string, so a check that some text is present fails
// with a plain message instead of a crash.
std::string ReadFile(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result points into dump, so dump must outlive it. With two objects on the same path the
// first one wins; with none the result is null.
const Json* FindObject(const Json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

TEST(Program, HeadlessScriptCallsSetsEchoesDumpsAndQuits) {
    test::TempDir dir;
    // The folder must exist before the run: a dump into a missing folder is an error, as the last
    // test shows.
    std::filesystem::create_directories(dir.path() / "out");
    // Lines hold a time and then a command. The quit at 0.6 comes before the echo at 5, so that
    // last line must leave no trace in the output.
    dir.Write("run.txt", R"(# lamps off by hand, then a longer lifetime for the smoke
0.1 call Settings LampuController LampuMati
0.1 set Smoke AutoDestroy destroyAfter 42.5
0.2 echo "Skrip jalan 🚀"
0.5 dump out/dump.json
0.6 quit
5 echo too late
)");
    int rc = RunGame("--headless --scene scenes/Demo.json --script run.txt --seed 7", dir);
    std::string err = ReadFile(dir.File("stderr.txt"));
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("Skrip jalan 🚀"), std::string::npos) << "emoji intact";
    EXPECT_NE(err.find("Jumlah lampu ditemukan: 3"), std::string::npos);
    EXPECT_NE(err.find("Semua lampu dimatikan."), std::string::npos);
    EXPECT_EQ(err.find("too late"), std::string::npos);
    std::ifstream in(dir.File("out/dump.json"));
    ASSERT_TRUE(in) << err;
    Json d = Json::parse(in);
    EXPECT_EQ(d["scene"], "Demo");
    const Json* lamp = FindObject(d, "Street/Lamp 3");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ((*lamp)["tag"], "lampu");
    // The lamp is off because of the call at 0.1; the dump at 0.5 sees its effect.
    EXPECT_EQ((*lamp)["activeSelf"], false);
    EXPECT_NEAR((*lamp)["position"][0].get<double>(), 20.0, 1e-4);
    EXPECT_NEAR((*lamp)["rotation"][1].get<double>(), 90.0, 1e-3);
    const Json* smoke = FindObject(d, "Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ((*smoke)["components"][0]["type"], "AutoDestroy");
    // 42.5 has an exact binary form, so plain equality is enough here, while the position and
    // rotation above need a tolerance.
    EXPECT_EQ((*smoke)["components"][0]["fields"]["destroyAfter"], 42.5);
    const Json* settings = FindObject(d, "Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ((*settings)["components"][0]["fields"]["semuaLampu"].size(), 3u);
    // The same scene file gives the same ids from run to run.
    dir.Write("again.txt", "0 dump out/again.json\n0 quit\n");
    // This run has no seed and dumps at time 0, whereas the first had seed 7 and dumped at 0.5, so
    // equal ids show that they depend on neither.
    ASSERT_EQ(RunGame("--headless --scene scenes/Demo.json --script again.txt", dir), 0);
    std::ifstream in2(dir.File("out/again.json"));
    Json d2 = Json::parse(in2);
    EXPECT_EQ((*FindObject(d2, "Street/Lamp 3"))["instanceId"], (*lamp)["instanceId"]);
}

TEST(Program, BadScriptLineStopsWithStatusTwo) {
    test::TempDir dir;
    dir.Write("bad.txt", "0 echo fine\n0.1 call Settings LampuController NoSuchOperation\n1 quit\n");
    EXPECT_EQ(RunGame("--headless --scene scenes/Demo.json --script bad.txt", dir), 2);
    std::string err = ReadFile(dir.File("stderr.txt"));
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    dir.Write("syntax.txt", "zero echo x\n");
    EXPECT_EQ(RunGame("--headless --scene scenes/Demo.json --script syntax.txt", dir), 2);
    EXPECT_NE(ReadFile(dir.File("stderr.txt")).find("line 1"), std::string::npos);
}

TEST(Program, BrokenSceneIsReportedWithItsFile) {
    test::TempDir dir;
    dir.Write("broken.json", R"({"objects":[{"name":"X","components":[{"type":"AutoDestroy","fields":{"destroyAfter":"soon"}}]}]})");
    // The limit of two frames ends the run even if the scene were accepted, so a failure here
    // can't hang the test.
    EXPECT_NE(RunGame("--headless --frames 2 --scene " + dir.File("broken.json"), dir), 0);
    std::string err = ReadFile(dir.File("stderr.txt"));
    EXPECT_NE(err.find("broken.json"), std::string::npos) << err;
    EXPECT_NE(err.find("destroyAfter"), std::string::npos) << err;
}

TEST(Program, NumberOptionsNameTheOptionAndQuoteTheValue) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The rows separate three kinds of refusal. Text with anything left over, like 12x, is not a
    // number; -3 and the twenty-digit value are numbers but out of range; inf and nan parse as
    // floating point but are not finite. The seed takes no sign at all, so -1 is refused there as
    // not whole. For 800xabc the width is good, so the message names the height.
    for (const Case& c : {Case{"--frames abc", "--frames: 'abc' is not a whole number"},
                          Case{"--frames 12x", "--frames: '12x' is not a whole number"},
                          Case{"--frames -3", "--frames: '-3' is out of range"},
                          Case{"--frames 99999999999999999999", "--frames: '99999999999999999999' is out of range"},
                          Case{"--fps inf", "--fps: 'inf' is not a finite number"},
                          Case{"--fps nan", "--fps: 'nan' is not a finite number"},
                          Case{"--fps 0", "--fps: '0' is out of range"},
                          Case{"--seed -1", "--seed: '-1' is not a whole number"},
                          Case{"--size 800xabc", "--size (height): 'abc' is not a whole number"},
                          Case{"--size 800", "--size: '800' is not WIDTHxHEIGHT"},
                          Case{"--debris-budget lots", "--debris-budget: 'lots' is not a whole number"}}) {
        SCOPED_TRACE(c.args);
        test::TempDir dir;
        EXPECT_EQ(RunGame(std::string("--headless --scene scenes/Demo.json ") + c.args, dir), 2);
        std::string err = ReadFile(dir.File("stderr.txt"));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(Program, ScriptOutputIntoAMissingFolderAndEndlessTimesAreErrors) {
    struct Case {
        const char* script;
        const char* message;
    };
    // An infinite time would never come due and nan compares false with everything, so both must
    // be refused when given as times.
    for (const Case& c : {Case{"0 dump nowhere/state.json\n", "the folder"},
                          Case{"0 screenshot nowhere/shot.png\n", "the folder"},
                          Case{"inf echo never\n", "'inf' is not a time"},
                          Case{"nan echo never\n", "'nan' is not a time"},
                          Case{"0 tap nan 3\n", "'nan' is not a finite number"}}) {
        SCOPED_TRACE(c.script);
        test::TempDir dir;
        dir.Write("run.txt", c.script);
        EXPECT_EQ(RunGame("--headless --scene scenes/Demo.json --frames 5 --script run.txt", dir), 2);
        std::string err = ReadFile(dir.File("stderr.txt"));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The conversion to std::string makes this compare the text; two const char pointers would
        // be compared by address.
        if (std::string(c.message) == "the folder") {
            EXPECT_NE(err.find("nowhere"), std::string::npos) << "names the path: " << err;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere")) << "no folder made up on the way";
    }
}

}  // namespace
}  // namespace ct
