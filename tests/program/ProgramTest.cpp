// Runs the cratertown program itself, headless, with a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/core.h"
#include "support/TempDir.h"

namespace ct {
namespace {

int RunGame(const std::string& args, const test::TempDir& dir) {
    std::string cmd = "cd '" + dir.path().string() + "' && '" CT_CRATERTOWN_EXE "' " + args + " 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ReadFile(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const Json* FindObject(const Json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

TEST(Program, HeadlessScriptCallsSetsEchoesDumpsAndQuits) {
    test::TempDir dir;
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
    EXPECT_EQ((*lamp)["activeSelf"], false);
    EXPECT_NEAR((*lamp)["position"][0].get<double>(), 20.0, 1e-4);
    EXPECT_NEAR((*lamp)["rotation"][1].get<double>(), 90.0, 1e-3);
    const Json* smoke = FindObject(d, "Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ((*smoke)["components"][0]["type"], "AutoDestroy");
    EXPECT_EQ((*smoke)["components"][0]["fields"]["destroyAfter"], 42.5);
    const Json* settings = FindObject(d, "Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ((*settings)["components"][0]["fields"]["semuaLampu"].size(), 3u);
    // The same scene file gives the same ids from run to run.
    dir.Write("again.txt", "0 dump out/again.json\n0 quit\n");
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
    EXPECT_NE(RunGame("--headless --frames 2 --scene " + dir.File("broken.json"), dir), 0);
    std::string err = ReadFile(dir.File("stderr.txt"));
    EXPECT_NE(err.find("broken.json"), std::string::npos) << err;
    EXPECT_NE(err.find("destroyAfter"), std::string::npos) << err;
}

}  // namespace
}  // namespace ct
