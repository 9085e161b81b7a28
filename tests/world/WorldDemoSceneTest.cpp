// The demonstration town run by the program itself: a scripted crater shows in the dumped heights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core.h"
#include "support/TempDir.h"

namespace ct {
namespace {

// Runs the game through the shell from inside dir, so the script's relative output paths and
// stderr.txt land in the temporary folder. Returns the exit code, or -1 when the shell did not
// exit normally, which cannot pass for the expected 0.
int RunGame(const std::string& args, const test::TempDir& dir) {
    std::string cmd = "cd '" + dir.path().string() + "' && '" CT_CRATERTOWN_EXE "' " + args + " 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Turns base64 text into floats by collecting six bits per character, highest first, and cutting
// off a byte once eight are there. For example AAAAPw== gives the bytes 00 00 00 3f, which read
// little-endian as 0.5.
std::vector<float> DecodeFloats(const std::string& b64) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::vector<unsigned char> bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : b64) {
        int v = val(c);
        // Padding and line breaks carry no bits, so they are passed over.
        if (v < 0) continue;
        // Old bits fall off the top of the 32-bit value without harm: at most six are still
        // waiting when a character is added.
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>(acc >> bits & 0xff));
        }
    }
    // The division drops a last group of fewer than four bytes.
    std::vector<float> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t u = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
        std::memcpy(&out[i], &u, 4);
    }
    return out;
}

// The result points into dump, so it can be used only as long as that document lives unchanged.
const Json* Find(const Json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

TEST(WorldDemoScene, ScriptedCraterLowersTheDumpedHeightsAroundThePoint) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "out");
    dir.Write("run.txt", R"(0.5 dump out/before.json
0.6 call Settings TerrainDeformer MakeCrater [64,10,64] 5 0.02
0.7 dump out/after.json
0.8 quit
)");
    int rc = RunGame("--headless --scene scenes/WorldDemo.json --script run.txt", dir);
    std::ifstream errIn(dir.File("stderr.txt"));
    std::string err((std::istreambuf_iterator<char>(errIn)), {});
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("✅ Terrain ini support deformasi (SetHeights)."), std::string::npos) << err;
    std::ifstream b(dir.File("out/before.json")), a(dir.File("out/after.json"));
    ASSERT_TRUE(b && a) << err;
    Json before = Json::parse(b), after = Json::parse(a);
    const Json* g0 = Find(before, "Ground");
    const Json* g1 = Find(after, "Ground");
    ASSERT_TRUE(g0 && g1);
    const Json& t = (*g1)["terrain"];
    int R = t["resolution"];
    ASSERT_EQ(R, 129);
    EXPECT_EQ(t["size"], Json::array({128.0, 20.0, 128.0}));
    std::vector<float> h0 = DecodeFloats((*g0)["terrain"]["heights"]), h1 = DecodeFloats(t["heights"]);
    // Both sizes are asserted because the loops below index the arrays up to R * R - 1.
    ASSERT_EQ(h0.size(), static_cast<size_t>(R * R));
    ASSERT_EQ(h1.size(), h0.size());
    EXPECT_EQ(DecodeFloats(t["alphamaps"]).size(), 128u * 128u * 4u);
    // Impact sample: 64 ÷ 128 × 129 truncates to 64; radius 5 ÷ 128 × 129 rounds to 5 samples.
    EXPECT_FLOAT_EQ(h0[64 * R + 64], 0.5f);
    EXPECT_FLOAT_EQ(h1[64 * R + 64], 0.48f);
    EXPECT_LT(h1[64 * R + 66], 0.5f);
    int changed = 0;
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < R; ++i) {
            int k = j * R + i;
            if (h1[k] != h0[k]) {
                ++changed;
                EXPECT_LT(h1[k], h0[k]);
                // The bound is strict: 69 samples lie nearer than 5 to the centre, and one at
                // exactly 5, such as (69, 64), must keep its height.
                EXPECT_LT((i - 64) * (i - 64) + (j - 64) * (j - 64), 25) << i << "," << j;
            }
        }
    EXPECT_GT(changed, 50);
    // The cars drive their loops meanwhile; the houses stand.
    const Json* car0 = Find(before, "Car 1");
    const Json* car1 = Find(after, "Car 1");
    ASSERT_TRUE(car0 && car1);
    EXPECT_NE((*car0)["position"], (*car1)["position"]);
    EXPECT_NE(Find(after, "Town/House 3/Roof"), nullptr);
}

}  // namespace
}  // namespace ct
