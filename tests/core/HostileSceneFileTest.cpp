// Scene and template files written to break the loader: each is refused with a load error that
// names the file (and the object and field where there is one), never a crash, a hang or a raw
// library exception, and the world is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Recorder.h"
#include "platform/core/SceneLoader.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

class ThrowsOnAwake : public Component {
public:
    // Awake runs while the scene loads, so this failure is counted as soon as LoadSceneNow
    // returns.
    void Awake() override { throw std::runtime_error("no wheels to stand on"); }
};
CT_COMPONENT(ThrowsOnAwake)

class ThrowsOnStart : public Component {
public:
    // Start waits for the first Step, so this failure shows up one frame after the load.
    void Start() override { throw std::runtime_error("engine will not turn over"); }
};
CT_COMPONENT(ThrowsOnStart)

// A described field of every kind of limit, and a template field for cycles through fields.
class Limited : public Component {
public:
    // The defaults satisfy the limits declared in Describe, so a file that leaves a field out
    // still loads, and a refusal comes from the value the test wrote.
    int count = 1;
    float scale = 1;
    Vec3 size{1, 1, 1};
    std::vector<float> weights;
    std::string file;
    Template spawn;
    int secret = 0;
    static void Describe(Schema<Limited>& s) {
        // Each limit is attached to the field's description, and the loader's message names the
        // field as type and field, for example "Limited.count" with "0 to 100" when a file gives
        // 101.
        s.Field("count", &Limited::count).Range(0, 100);
        s.Field("scale", &Limited::scale).NonZero();
        s.Field("size", &Limited::size).Positive();
        s.Field("weights", &Limited::weights).MaxCount(4);
        s.Field("file", &Limited::file).AssetPath();
        s.Field("spawn", &Limited::spawn);
        s.Private("secret", &Limited::secret);
    }
};
CT_COMPONENT(Limited)

struct Hostile : ::testing::Test {
    // Members are destroyed in reverse order, so the world goes away before the folder it loads
    // from. Keep dir declared first.
    TempDir dir;
    std::unique_ptr<World> w;
    void SetUp() override {
        WorldOptions o = QuietWorld();
        // The assets root is a subfolder of the temporary folder, which leaves room beside it for
        // files that scenes must not be able to reach.
        o.assetsRoot = (dir.path() / "assets").string();
        std::filesystem::create_directories(o.assetsRoot);
        w = std::make_unique<World>(o);
        // A minimal sound template, used by the override cases and by the test of overrides that
        // load. The list file below is valid JSON but no object, for the case that expects an
        // object description.
        Asset("templates/t.json", R"({"name": "T", "components": [{"type": "Limited"}]})");
        Asset("templates/list.json", R"([1, 2, 3])");
    }
    // Takes a path relative to the assets root and returns the path of the written file, ready to
    // hand to LoadError. Writing the same name again replaces the scene.
    std::string Asset(const std::string& rel, const std::string& text) { return dir.Write("assets/" + rel, text); }
    // Loads the scene and returns the load error's message ("" when it loaded).
    std::string LoadError(const std::string& scenePath) {
        // The count is compared only when the load is refused. It shows that a file failing
        // halfway leaves no objects behind, even if earlier ones in it were sound.
        size_t before = w->AllGameObjects().size();
        try {
            // Only the loader's own error type is caught, so any other exception escapes and fails
            // the test. The type is written ct::LoadError because this method's name hides it
            // here.
            w->LoadSceneNow(scenePath);
        } catch (const ct::LoadError& e) {
            EXPECT_EQ(w->AllGameObjects().size(), before) << "nothing of the broken file is left behind";
            return e.what();
        }
        return "";
    }
};

// Builds a chain of objects, each the only child of the one before, closed by a leaf. Nested(2)
// gives L0 holding L1 holding Leaf, so the depth is levels + 1. The text is built in a loop, so
// even 100000 levels cost this helper no stack.
std::string Nested(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "{\"name\": \"L" + std::to_string(i) + "\", \"children\": [";
        close += "]}";
    }
    return open + "{\"name\": \"Leaf\"}" + close;
}

// Covers both ways a template can reach itself: as a child instance (a holds b, b holds a) and
// through a Template field (self spawns self). The message must spell out the chain up to the
// repeated file, so that an author can see where to break it.
TEST_F(Hostile, TemplateCyclesAreRefusedNamingTheChain) {
    Asset("templates/a.json", R"({"name": "A", "children": [{"template": "templates/b.json"}]})");
    Asset("templates/b.json", R"({"name": "B", "children": [{"template": "templates/a.json"}]})");
    Asset("templates/self.json", R"({"name": "Self", "components": [{"type": "Limited", "fields": {"spawn": "templates/self.json"}}]})");
    std::string viaInstances = Asset("scenes/Loop.json", R"({"objects": [{"template": "templates/a.json"}]})");
    std::string msg = LoadError(viaInstances);
    EXPECT_NE(msg.find("templates/a.json -> templates/b.json -> templates/a.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Loop.json"), std::string::npos) << msg;
    std::string viaField = Asset("scenes/Field.json", R"({"objects": [{"name": "S", "components": [
        {"type": "Limited", "fields": {"spawn": "templates/self.json"}}]}]})");
    // A field reference is followed at load time too, so the cycle is found before anything is
    // spawned from it.
    msg = LoadError(viaField);
    EXPECT_NE(msg.find("templates/self.json -> templates/self.json"), std::string::npos) << msg;
    // The same template twice side by side is no cycle.
    std::string twice = Asset("scenes/Twice.json", R"({"objects": [{"template": "templates/b2.json"}, {"template": "templates/b2.json"}]})");
    Asset("templates/b2.json", R"({"name": "B2"})");
    // b2.json is written after the scene but before this load, which is when the files are read.
    // Loading it twice must pass, so the cycle check has to look at the chain of open templates
    // and not at every template seen so far.
    EXPECT_EQ(LoadError(twice), "");
}

TEST_F(Hostile, NestingDeeperThanTheLimitIsRefusedWithoutRecursingPastIt) {
    // 250 levels plus the leaf make 251 nested objects, just under the limit of 256, so this must
    // load.
    EXPECT_EQ(LoadError(Asset("scenes/Deep.json", "{\"objects\": [" + Nested(250) + "]}")), "");
    // 100000 levels are far more than recursion could be expected to survive, so the depth has to
    // be refused on the way down and not after the whole file is walked. Messages are cut to 300
    // characters to keep a failure readable.
    std::string msg = LoadError(Asset("scenes/TooDeep.json", "{\"objects\": [" + Nested(100000) + "]}"));
    EXPECT_NE(msg.find("TooDeep.json"), std::string::npos) << msg.substr(0, 300);
    EXPECT_NE(msg.find("nest deeper"), std::string::npos) << msg.substr(0, 300);
    // Through templates: each of 300 files holds the next one.
    for (int i = 0; i < 300; ++i)
        Asset("templates/t" + std::to_string(i) + ".json",
              i == 299 ? std::string("{\"name\": \"End\"}")
                       : "{\"name\": \"T\", \"children\": [{\"template\": \"templates/t" + std::to_string(i + 1) + ".json\"}]}");
    // No single file here nests more than one level, so the depth must be carried across template
    // files. 300 links pass the limit of 256 with no cycle involved.
    msg = LoadError(Asset("scenes/Chain.json", R"({"objects": [{"template": "templates/t0.json"}]})"));
    EXPECT_NE(msg.find("nest deeper than 256"), std::string::npos) << msg.substr(0, 300);
    // A field value nested a hundred thousand lists deep.
    std::string deepValue = std::string(100000, '[') + std::string(100000, ']');
    // The depth here lies in a field value and not in the objects, so a limit on nested children
    // alone would miss it. Only the file name is required in the message.
    msg = LoadError(Asset("scenes/DeepValue.json",
                          R"({"objects": [{"name": "A", "components": [{"type": "Limited", "fields": {"weights": )" + deepValue + "}}]}]}"));
    EXPECT_NE(msg.find("DeepValue.json"), std::string::npos) << msg.substr(0, 300);
}

struct FieldCase {
    // Also becomes the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    const char* object;  // one object description
    // Pieces that must each appear somewhere in the message, in any order. Keep them short enough
    // to survive a change of wording.
    std::vector<std::string> mustMention;
};

// Joins the fixture's world and files with gtest's parameters, so every case runs against a fresh
// world and assets folder.
class HostileFields : public Hostile, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(HostileFields, AreRefusedNamingFileObjectAndField) {
    const FieldCase& c = GetParam();
    std::string msg = LoadError(Asset("scenes/Bad.json", std::string("{\"objects\": [") + c.object + "]}"));
    // Stops here when the scene loaded, since an empty message would make each check below fail
    // for the same reason.
    ASSERT_FALSE(msg.empty()) << "loaded";
    EXPECT_NE(msg.find("scenes/Bad.json"), std::string::npos) << "names the file: " << msg;
    for (auto& m : c.mustMention) EXPECT_NE(msg.find(m), std::string::npos) << "missing '" << m << "' in: " << msg;
    // Guards against a false pass: a missing file would also be refused by name, but the case is
    // meant to be refused for its content.
    EXPECT_EQ(msg.find("cannot open"), std::string::npos) << msg;
}

// Each case carries a single defect, so the message can be tied to it. Several numbers sit at type
// boundaries: 1e999 overflows even a double, 1e300 and 3.5e38 are valid doubles but exceed the
// float maximum of about 3.4e38, and 99999999999 is too large for a 32-bit int. A new case needs
// its own name and the words its message must contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFields,
    ::testing::Values(
        // Ranges in the Describe tables, the engine's own among them.
        FieldCase{"terrain_resolution", R"({"name": "Ground", "components": [{"type": "Terrain", "fields": {"resolution": 100000}}]})",
                  {"Ground", "Terrain.resolution", "100000", "0 to 4097"}},
        FieldCase{"alphamap_resolution", R"({"name": "Ground", "components": [{"type": "Terrain", "fields": {"alphamapResolution": 100000}}]})",
                  {"Ground", "Terrain.alphamapResolution", "out of range"}},
        FieldCase{"terrain_size", R"({"name": "Ground", "components": [{"type": "Terrain", "fields": {"size": [100, 0, 100]}}]})",
                  {"Terrain.size", "above 0"}},
        FieldCase{"particles", R"({"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {"maxParticles": 1000000000}}]})",
                  {"Fx", "ParticleSystem.maxParticles"}},
        FieldCase{"count", R"({"name": "A", "components": [{"type": "Limited", "fields": {"count": 101}}]})", {"A", "Limited.count", "0 to 100"}},
        FieldCase{"zero_scale", R"({"name": "A", "components": [{"type": "Limited", "fields": {"scale": 0}}]})", {"Limited.scale", "not be 0"}},
        FieldCase{"too_many", R"({"name": "A", "components": [{"type": "Limited", "fields": {"weights": [1, 2, 3, 4, 5]}}]})",
                  {"Limited.weights", "5 entries"}},
        FieldCase{"infinite", R"({"name": "A", "components": [{"type": "Limited", "fields": {"scale": 1e999}}]})", {"1e999"}},
        FieldCase{"float_overflow", R"({"name": "A", "components": [{"type": "Limited", "fields": {"scale": 1e300}}]})", {"Limited.scale", "finite"}},
        FieldCase{"int_overflow", R"({"name": "A", "components": [{"type": "Limited", "fields": {"count": 1e20}}]})", {"Limited.count", "does not fit"}},
        FieldCase{"int_too_big", R"({"name": "A", "components": [{"type": "Limited", "fields": {"count": 99999999999}}]})", {"Limited.count", "does not fit"}},
        FieldCase{"object_scale_zero", R"({"name": "Flat", "scale": [1, 0, 1]})", {"Flat", "scale", "not be 0"}},
        FieldCase{"position_past_float", R"({"name": "Far", "position": [1, 3.5e38, 0]})", {"Far", "position", "finite"}},
        // Private fields are kept for template copies, never read from files.
        FieldCase{"private", R"({"name": "A", "components": [{"type": "Limited", "fields": {"secret": 3}}]})", {"Limited.secret", "private"}},
        // Objects and overrides have keys of their own.
        FieldCase{"object_with_override_key", R"({"name": "A", "type": "Limited"})", {"A", "'type'", "unknown key"}},
        FieldCase{"overrides_without_template", R"({"name": "A", "overrides": []})", {"A", "overrides", "template instance"}},
        FieldCase{"component_stray_key", R"({"name": "A", "components": [{"type": "Limited", "feilds": {}}]})", {"A", "feilds", "unknown key"}},
        // Wrong kinds of JSON where the loader used to reach into values unchecked.
        FieldCase{"name_not_string", R"({"name": 5})", {"name", "expected a string"}},
        FieldCase{"override_path_number", R"({"template": "templates/t.json", "overrides": [{"path": 5}]})", {"path", "expected a string"}},
        FieldCase{"override_type_number", R"({"template": "templates/t.json", "overrides": [{"type": 5}]})", {"type", "expected a string"}},
        FieldCase{"override_not_object", R"({"template": "templates/t.json", "overrides": [7]})", {"overrides[0]"}},
        FieldCase{"override_name_key", R"({"template": "templates/t.json", "overrides": [{"name": "X"}]})", {"'name'", "unknown key"}},
        FieldCase{"override_fields_without_type", R"({"template": "templates/t.json", "overrides": [{"fields": {}}]})", {"needs its \"type\""}},
        FieldCase{"template_not_object", R"({"template": "templates/list.json"})", {"templates/list.json", "object description"}},
        FieldCase{"layer_huge", R"({"name": "A", "layer": 18446744073709551615})", {"A", "layer"}},
        FieldCase{"layer_object", R"({"name": "A", "layer": {"x": 1}})", {"A", "layer"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hostile, ATemplateInstanceWithSoundOverridesLoads) {
    // The counterpart of the override cases above: the same template with valid overrides must
    // load, so the refusals are not caused by overrides as such.
    EXPECT_EQ(LoadError(Asset("scenes/Good.json", R"({"objects": [{"template": "templates/t.json", "overrides": [
        {"path": "", "active": true}, {"type": "Limited", "fields": {"count": 5}}]}]})")), "");
    // The default is 1 and the template sets no count, so 5 can only come from the override.
    EXPECT_EQ(w->Find("T")->GetComponent<Limited>()->count, 5);
}

TEST_F(Hostile, AssetPathsStayInsideTheAssetsFolderOrTheFilesOwnFolder) {
    // The file outside is a sound mesh and really exists, so only the path check can be the cause
    // of a refusal, not a missing or unreadable file.
    dir.Write("secret.json", R"({"vertices": [0,0,0, 1,0,0, 0,1,0], "triangles": [0,1,2]})");
    Asset("meshes/tri.json", R"({"vertices": [0,0,0, 1,0,0, 0,1,0], "triangles": [0,1,2]})");
    // The link sits inside the assets folder but points at its parent. The path
    // meshes/link/secret.json contains no ".." and looks harmless as text, so the check must
    // resolve links before comparing folders.
    std::filesystem::create_symlink(dir.path(), dir.path() / "assets" / "meshes" / "link");
    // Rewrites the same scene for each path, so the mesh path is the only thing that differs
    // between the loads.
    auto mesh = [&](const std::string& path) {
        return Asset("scenes/M.json", R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "fields": {"mesh": ")" + path +
                                          R"("}}]}]})");
    };
    EXPECT_EQ(LoadError(mesh("meshes/tri.json")), "");
    EXPECT_EQ(LoadError(mesh("../meshes/tri.json")), "") << "from scenes/, one level up is still the assets folder";
    // Resolved against the assets folder, all four spellings reach the same outside file: by a
    // plain step up, by stepping down and up again, through the link, and as an absolute path.
    for (std::string bad : std::vector<std::string>{"../secret.json", "meshes/../../secret.json", "meshes/link/secret.json",
                                                    (dir.path() / "secret.json").string()}) {
        SCOPED_TRACE(bad);
        std::string msg = LoadError(mesh(bad));
        EXPECT_NE(msg.find("outside the assets folder"), std::string::npos) << msg;
        EXPECT_NE(msg.find("MeshFilter.mesh"), std::string::npos) << msg;
    }
    // Template paths and file fields follow the same rule.
    std::string msg = LoadError(Asset("scenes/T.json", R"({"objects": [{"template": "../../secret.json"}]})"));
    EXPECT_NE(msg.find("outside the assets folder"), std::string::npos) << msg;
    msg = LoadError(Asset("scenes/F.json", R"({"objects": [{"name": "A", "components": [{"type": "Limited", "fields": {"file": "../../secret.json"}}]}]})"));
    EXPECT_NE(msg.find("Limited.file"), std::string::npos) << msg;
    // A level kept outside the assets folder may use files beside it.
    dir.Write("level/beside.json", R"({"vertices": [0,0,0, 1,0,0, 0,1,0], "triangles": [0,1,2]})");
    std::string level = dir.Write("level/Level.json", R"({"objects": [{"name": "A", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "beside.json"}}, {"type": "MeshRenderer", "fields": {"sharedMaterials": []}}]}]})");
    EXPECT_EQ(LoadError(level), "");
    // The file's own folder is level/, so one step up leaves it and does not enter the assets
    // folder either.
    level = dir.Write("level/Escape.json", R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "fields": {"mesh": "../secret.json"}}]}]})");
    EXPECT_NE(LoadError(level).find("outside the assets folder"), std::string::npos);
}

// A component that throws in Awake or Start does not make the load throw. The world counts the
// failure and keeps the text of the first, so callers have to look at setupFailures to notice it.
TEST_F(Hostile, AComponentThatFailsToSetUpIsCountedAgainstTheScene) {
    std::string ok = Asset("scenes/Ok.json", R"({"objects": [{"name": "A", "components": [{"type": "Limited"}]}]})");
    w->LoadSceneNow(ok);
    // The Step gives Start its chance to run, so the zero below covers both kinds of setup
    // failure.
    w->Step(1.0f / 60);
    EXPECT_EQ(w->setupFailures, 0);
    w->LoadSceneNow(Asset("scenes/Awake.json", R"({"objects": [{"name": "Car", "components": [{"type": "ThrowsOnAwake"}]}]})"));
    // Already 1 before any Step, because Awake ran during the load.
    EXPECT_EQ(w->setupFailures, 1);
    // The text holds the component type, the hook, the object's name and the exception's message,
    // in that order.
    EXPECT_NE(w->firstSetupFailure.find("ThrowsOnAwake.Awake on 'Car': no wheels"), std::string::npos) << w->firstSetupFailure;
    w->LoadSceneNow(Asset("scenes/Start.json", R"({"objects": [{"name": "Van", "components": [{"type": "ThrowsOnStart"}]}]})"));
    w->Step(1.0f / 60);
    // The count is not reset by loading another scene: one failure from Awake plus one from Start
    // make 2.
    EXPECT_EQ(w->setupFailures, 2);
}

}  // namespace
}  // namespace ct::test
