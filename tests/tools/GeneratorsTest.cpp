// The committed generated assets are exactly what the generators write today, and make_scene's
// check refuses what the registered component tables would refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scene/SchemaCheck.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Gives the command's exit code, or -1 if it did not exit normally, for example when a signal
// killed it; so 0 means real success.
int RunTool(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so callers that
// must tell missing from empty check for existence first.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs both generators into one temporary folder and compares each file there with its committed
// counterpart. The walk follows the generated files, so a committed asset that no generator writes
// is not looked at. Tool output goes to a log beside the folder, outside the tree being compared,
// and is shown if the tool fails.
TEST(Generators, RegenerateTheCommittedAssetsByteForByte) {
    ct::test::TempDir dir;
    const fs::path out = dir.path() / "assets";
    ASSERT_EQ(RunTool("'" CT_MAKE_CONTENT_EXE "' --out '" + out.string() + "' > '" + dir.File("content.log") + "'"), 0)
        << ReadFile(dir.File("content.log"));
    ASSERT_EQ(RunTool("'" CT_MAKE_SCENE_EXE "' --out '" + out.string() + "' > '" + dir.File("scene.log") + "' 2>&1"), 0)
        << ReadFile(dir.File("scene.log"));
    const fs::path committed = fs::path(CT_SOURCE_DIR) / "assets";
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        fs::path rel = fs::relative(e.path(), out);
        ++files;
        // Checked before the contents, since a missing file would read as empty and match an empty
        // generated one.
        ASSERT_TRUE(fs::exists(committed / rel)) << rel << " is generated but not committed";
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name rather than two
        // whole files.
        EXPECT_TRUE(ReadFile(e.path()) == ReadFile(committed / rel))
            << rel << " differs from its generator's output: run build/make_content and build/make_scene";
    }
    // These two guard against a pass with little or nothing generated, where the loop above would
    // have had nothing to compare.
    EXPECT_TRUE(fs::exists(out / "scenes" / "MainGame.json"));
    EXPECT_GT(files, 100u);
}

using OJ = nlohmann::ordered_json;

// Each case is one component entry with a single flaw, apart from the sound one, which shows that
// the check does not refuse everything. Only a part of the message is matched, so its other
// wording may change.
TEST(Generators, SchemaCheckRefusesWhatTheLoaderWouldRefuse) {
    struct Case {
        const char* what;
        OJ component;
        const char* message;  // part of the error; null when the entry is sound
    };
    // The misspelt names, "AutoDestory" and "destroyAftr", are deliberate; correcting them would
    // make those entries sound.
    const Case cases[] = {
        {"sound", {{"type", "AutoDestroy"}, {"fields", {{"destroyAfter", 2.5}}}}, nullptr},
        {"unknown type", {{"type", "AutoDestory"}}, "'AutoDestory' is not a registered component type"},
        {"unknown field", {{"type", "AutoDestroy"}, {"fields", {{"destroyAftr", 2}}}}, "no described field 'destroyAftr'"},
        {"wrong kind of value", {{"type", "AutoDestroy"}, {"fields", {{"destroyAfter", "soon"}}}}, "expected a number"},
        {"private field", {{"type", "SaveScreenshot"}, {"fields", {{"screenshotId", 3}}}}, "private"},
        {"stray key", {{"type", "AutoDestroy"}, {"field", OJ::object()}}, "unexpected key 'field'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.message) {
            EXPECT_NO_THROW(scene::CheckComponent(c.component, "templates/x.json/Root"));
            continue;
        }
        try {
            scene::CheckComponent(c.component, "templates/x.json/Root");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and the test framework reports it as a failure.
            ADD_FAILURE() << "accepted";
        } catch (const scene::SchemaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A field added after the component was made is caught with the whole file, naming the object.
    OJ doc = {{"objects", OJ::array({{{"name", "Town"},
                                      {"children", OJ::array({{{"name", "Smoke"},
                                                               {"components", OJ::array({{{"type", "AutoDestroy"},
                                                                                          {"fields", {{"lifetime", 1}}}}})}}})}}})}};
    try {
        scene::CheckDocument(doc, "scenes/MainGame.json");
        ADD_FAILURE() << "accepted";
    } catch (const scene::SchemaError& e) {
        // The expected place is built from the file name and the objects' names on the way down:
        // Town, then its child Smoke.
        EXPECT_NE(std::string(e.what()).find("scenes/MainGame.json/Town/Smoke"), std::string::npos) << e.what();
    }
}

}  // namespace
