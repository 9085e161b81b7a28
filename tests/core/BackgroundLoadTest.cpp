// Background scene loads: the files are read and decoded on a worker, the objects built over
// several frames out of sight, and nothing of the new scene runs before activation.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

// Loads scenes through LoadSceneAsync and plays the frames by hand. AwaitSceneReads blocks until
// the worker has finished with the files, and the Steps after it build the scene slice by slice on
// the calling thread. Results are read from the operation's progress and isDone, from the world's
// log and from the hook counts that Recorder components leave in the fixture's log. Progress runs
// from 0.6 to 0.9 while objects are built and holds at 0.9 as long as allowSceneActivation is
// false; the first Step after the flag is set swaps the scenes.
constexpr float DT = 1.0f / 60.0f;

struct BackgroundLoad : ::testing::Test {
    TempDir dir;
    std::unique_ptr<World> w;
    HookLog hooks;
    void SetUp() override {
        // The sink is static, shared by every Recorder, so it must point at this fixture's log
        // before a scene can create one.
        Recorder::sink = &hooks;
        WorldOptions o = QuietWorld();
        o.assetsRoot = dir.path().string();
        w = std::make_unique<World>(o);
        dir.Write("scenes/Start.json", R"({"objects":[{"name":"Old"}]})");
        // Next.json does not exist yet: each test writes its own before loading it, by build index
        // 1 or by name.
        w->SetBuildList({"scenes/Start.json", "scenes/Next.json"});
        w->LoadSceneNow("scenes/Start.json");
    }
    void TearDown() override {
        // The world goes first, while the sink is still set and hooks still exists. Left to member
        // destruction, hooks, declared after w, would die before it.
        w.reset();
        Recorder::sink = nullptr;
    }
    // Steps until the operation reports `p`; the frame count it took, or -1.
    int StepUntilProgress(const AsyncOperation& op, float p, int maxFrames = 600) {
        // Progress is looked at before each step, so a value already reached returns 0 without
        // running a frame.
        for (int i = 0; i < maxFrames; ++i) {
            if (op.progress >= p) return i;
            w->Step(DT);
        }
        return -1;
    }
};

TEST_F(BackgroundLoad, AssetsAreDecodedOnTheWorkerAndObjectsBuiltOutOfSightOverFrames) {
    std::vector<uint8_t> png = Texture2D(4, 4, Color(1, 0, 0, 1)).EncodeToPNG();
    dir.Write("textures/pic.png", std::string(png.begin(), png.end()));
    dir.Write("materials/pic.json", R"({"shader": "Unlit", "_MainTex": "textures/pic.png"})");
    dir.Write("templates/prop.json", R"({"name": "Prop", "components": [{"type": "Recorder", "fields": {"label": "prop"}}]})");
    std::string objects;
    // The comma goes before every box but the first, which keeps the joined list valid JSON.
    for (int i = 0; i < 6; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "Box)" + std::to_string(i) +
                   R"(", "components": [{"type": "Recorder", "fields": {"label": "box"}},
                      {"type": "MeshFilter", "fields": {"mesh": "builtin:cube"}},
                      {"type": "MeshRenderer", "fields": {"sharedMaterials": ["materials/pic.json"]}}]})";
    // The seventh root has no component of its own; its only child comes from the template, so
    // template building is covered too.
    objects += R"(,{"name": "Props", "children": [{"template": "templates/prop.json"}]})";
    dir.Write("scenes/Next.json", "{\"objects\": [" + objects + "]}");

    w->sceneLoadSliceSeconds = 0;  // one root object per frame
    auto op = w->LoadSceneAsync(1);
    // Set before the first Step, so the scene cannot activate in the frame that finishes building
    // it.
    op->allowSceneActivation = false;
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    EXPECT_FALSE(w->assets.Contains(typeid(Texture2D), "textures/pic.png")) << "not before the frame thread takes it";
    w->Step(DT);
    EXPECT_TRUE(w->assets.Contains(typeid(Texture2D), "textures/pic.png")) << "decoded on the worker, cached by the frame";
    EXPECT_GE(op->progress, 0.6f);
    EXPECT_LT(op->progress, 0.9f);

    // Seven roots, one a frame: the bar moves through the building and nothing shows meanwhile.
    std::vector<float> seen;
    // Progress is noted before each Step, so seen[0] is the value left by the Step above and the
    // result of the seventh Step is not in the list.
    for (int i = 0; i < 7; ++i) {
        seen.push_back(op->progress);
        EXPECT_EQ(w->Find("Box0"), nullptr);
        EXPECT_EQ(w->FindByPath("Props"), nullptr);
        // The true argument takes in switched-off objects as well, so the new scene must be hidden
        // from searches, not merely inactive.
        EXPECT_EQ(w->FindObjectOfType<MeshRenderer>(true), nullptr);
        w->Step(DT);
    }
    // Strictly greater: a frame that built no root would repeat the value before it and fail here.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "frame " << i;
    ASSERT_GE(StepUntilProgress(*op, 0.9f), 0);
    // Extra frames with everything built: the held load must neither creep past 0.9 nor activate
    // by itself.
    for (int i = 0; i < 10; ++i) w->Step(DT);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(hooks.Count("box.Awake"), 0u) << "no hook of the new scene runs before activation";
    EXPECT_NE(w->Find("Old"), nullptr);

    op->allowSceneActivation = true;
    w->Step(DT);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1);
    EXPECT_EQ(w->activeScene().name, "Next");
    EXPECT_EQ(w->Find("Old"), nullptr);
    EXPECT_EQ(hooks.Count("box.Awake"), 6u);
    // Exactly one: a second Awake would mean that the template's prototype had run besides its
    // copy.
    EXPECT_EQ(hooks.Count("prop.Awake"), 1u);
    auto* r = w->Find("Box3")->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // Compares pointers: the material must use the very texture that the cache hands out, not a
    // second decoded copy.
    EXPECT_EQ(r->sharedMaterial()->mainTexture(), w->assets.Load<Texture2D>("textures/pic.png"));
}

TEST_F(BackgroundLoad, ABrokenSceneIsReportedWithItsFieldAndLeavesTheWorldAsItWas) {
    // The first object is valid and the second fails on text in a numeric field, so the failure
    // comes after a sound object that must not stay behind.
    dir.Write("scenes/Next.json", R"({"objects":[{"name":"Fine"},{"name":"Lamp","components":[{"type":"Recorder","fields":{"speed":"fast"}}]}]})");
    w->sceneLoadSliceSeconds = 0;
    size_t before = w->AllGameObjects().size();
    auto op = w->LoadSceneAsync("Next");
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    for (int i = 0; i < 10 && !op->isDone; ++i) w->Step(DT);
    EXPECT_TRUE(op->isDone) << "a failed load ends, so no loading screen waits for ever";
    EXPECT_LT(op->progress, 0.9f);
    bool named = false;
    // One single error entry must hold all three names; pieces spread over several entries do not
    // count.
    for (const LogEntry& e : w->log.Entries())
        named |= e.level == LogLevel::Error && e.text.find("scenes/Next.json") != std::string::npos &&
                 e.text.find("'Lamp'") != std::string::npos && e.text.find("speed") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the file, the object and the field";
    EXPECT_EQ(w->activeScene().name, "Start");
    EXPECT_EQ(w->AllGameObjects().size(), before);
    EXPECT_EQ(w->FindByPath("Fine"), nullptr);
}

// What the loader refuses when it reads a scene at once, it refuses when the scene is built over
// frames: a picture outside the assets folder (which the worker must not fetch past the check) and
// children nested past the limit (built one level per slice).
TEST_F(BackgroundLoad, TheLoadersChecksHoldWhenTheSceneIsBuiltOverFrames) {
    TempDir outside;
    std::vector<uint8_t> png = Texture2D(4, 4, Color(1, 0, 0, 1)).EncodeToPNG();
    std::string secret = outside.Write("secret.png", std::string(png.begin(), png.end()));
    std::string deep = R"({"name": "L"})";
    // Each pass wraps the text so far in one more parent: 270 wraps around the innermost object
    // give 271 levels, past the limit of 256.
    for (int i = 0; i < 270; ++i) deep = R"({"name": "L", "children": [)" + deep + "]}";
    struct Case {
        std::string scene, expect;
    } cases[] = {
        {R"({"objects": [{"name": "Pic", "components": [{"type": "Image", "fields": {"sprite": ")" + secret + R"("}}]}]})",
         "outside the assets folder"},
        {R"({"objects": [)" + deep + "]}", "nest deeper than 256"},
    };
    w->sceneLoadSliceSeconds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        dir.Write("scenes/Next.json", c.scene);
        // Keeps the error of the case before from passing as this one's.
        w->log.Clear();
        auto op = w->LoadSceneAsync("Next");
        ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
        // With one level built per frame, the depth limit is met only after more than 250 frames,
        // hence a far larger allowance than in the other tests.
        for (int i = 0; i < 400 && !op->isDone; ++i) w->Step(DT);
        EXPECT_TRUE(op->isDone);
        EXPECT_EQ(w->activeScene().name, "Start");
        EXPECT_FALSE(w->assets.Contains(typeid(Texture2D), secret)) << "never fetched from outside";
        bool reported = false;
        for (const LogEntry& e : w->log.Entries())
            reported |= e.level == LogLevel::Error && e.text.find(c.expect) != std::string::npos;
        EXPECT_TRUE(reported) << (w->log.Entries().empty() ? std::string("no log") : w->log.Entries().back().text);
    }
}

// The templates a scene names are built a slice at a time before its objects, so that an object
// naming many does not build them all in one frame; a broken one is still reported as a load at
// once reports it.
TEST_F(BackgroundLoad, TemplatesAreBuiltInSlicesOfTheirOwnAndABrokenOneIsReportedAsAtOnce) {
    dir.Write("templates/a.json", R"({"name": "A", "components": [{"type": "Recorder", "fields": {"label": "a"}}]})");
    dir.Write("templates/b.json", R"({"name": "B", "components": [{"type": "Recorder", "fields": {"label": "b"}}]})");
    dir.Write("scenes/Next.json", R"({"objects": [{"name": "Props", "children": [{"template": "templates/a.json"},
                                                                              {"template": "templates/b.json"}]}]})");
    w->sceneLoadSliceSeconds = 0;
    auto op = w->LoadSceneAsync("Next");
    op->allowSceneActivation = false;
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    w->Step(DT);
    // Each Contains adds 0 or 1, so the test does not care which of the two templates is built
    // first.
    int built = w->assets.Contains(typeid(TemplateAsset), "templates/a.json") + w->assets.Contains(typeid(TemplateAsset), "templates/b.json");
    EXPECT_EQ(built, 1) << "one template in the first slice";
    EXPECT_FLOAT_EQ(op->progress, 0.6f) << "no object yet";
    ASSERT_GE(StepUntilProgress(*op, 0.9f), 0);
    op->allowSceneActivation = true;
    w->Step(DT);
    EXPECT_EQ(hooks.Count("a.Awake") + hooks.Count("b.Awake"), 2u);

    dir.Write("templates/bad.json", R"({"name": "Bad", "components": [{"type": "Recorder", "fields": {"speed": "fast"}}]})");
    dir.Write("scenes/Broken.json", R"({"objects": [{"name": "Props", "children": [{"template": "templates/bad.json"}]}]})");
    w->log.Clear();
    std::string atOnce;
    try {
        // The immediate load throws its error; the text is kept as the reference for the
        // background load below.
        w->LoadSceneNow("scenes/Broken.json");
    } catch (const LoadError& e) {
        atOnce = e.what();
    }
    // Had nothing been thrown, atOnce would be empty and the test would stop here instead of
    // comparing against no text.
    ASSERT_NE(atOnce.find("speed"), std::string::npos) << atOnce;
    // Cleared again so that only the background load can supply the matching entry.
    w->log.Clear();
    auto broken = w->LoadSceneAsync("scenes/Broken.json");
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    for (int i = 0; i < 20 && !broken->isDone; ++i) w->Step(DT);
    EXPECT_TRUE(broken->isDone);
    EXPECT_EQ(w->activeScene().name, "Next");
    bool same = false;
    for (const LogEntry& e : w->log.Entries()) same |= e.level == LogLevel::Error && e.text == atOnce;
    EXPECT_TRUE(same) << atOnce << " | " << (w->log.Entries().empty() ? std::string("no log") : w->log.Entries().back().text);
}

TEST_F(BackgroundLoad, AnOrdinaryLoadDoesNotWaitForAHeldBackgroundLoad) {
    dir.Write("scenes/Next.json", R"({"objects":[{"name":"InNext"}]})");
    dir.Write("scenes/Other.json", R"({"objects":[{"name":"InOther"}]})");
    auto op = w->LoadSceneAsync("Next");
    op->allowSceneActivation = false;
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    ASSERT_GE(StepUntilProgress(*op, 0.9f), 0);
    // A plain load requested while another is held at 0.9; it takes effect in the next Step.
    w->LoadScene("scenes/Other.json");
    w->Step(DT);
    EXPECT_NE(w->Find("InOther"), nullptr);
    EXPECT_FALSE(op->isDone);
    // The held scene has outlived the change from Start to Other and now replaces Other, the scene
    // active at this moment.
    op->allowSceneActivation = true;
    w->Step(DT);
    EXPECT_NE(w->Find("InNext"), nullptr);
    EXPECT_EQ(w->Find("InOther"), nullptr);
}

TEST_F(BackgroundLoad, AWorldEndingMidLoadStopsTheWorkerAndLeavesNothingBehind) {
    std::string objects;
    // Fifty roots at one a frame cannot be finished by the five Steps below, so the world is sure
    // to end in the middle of building.
    for (int i = 0; i < 50; ++i) objects += std::string(i ? "," : "") + R"({"name":"N","components":[{"type":"Recorder"}]})";
    dir.Write("scenes/Next.json", "{\"objects\": [" + objects + "]}");
    w->sceneLoadSliceSeconds = 0;
    auto op = w->LoadSceneAsync("Next");
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    for (int i = 0; i < 5; ++i) w->Step(DT);  // half built
    // Ends the world here rather than in TearDown, so the hook log can be checked afterwards; the
    // later reset finds an empty pointer and does nothing.
    w.reset();
    EXPECT_EQ(hooks.Count("r.OnDestroy"), 0u) << "objects never awoken get no OnDestroy";
    SUCCEED();
}

}  // namespace
}  // namespace ct::test
