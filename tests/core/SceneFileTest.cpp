/*
 * Template and scene JSON is written to a temporary folder, loaded into a World and compared with
 * what it asked for: references, active states, overrides, ids and error text. References are the
 * common thread: one that points inside a copied tree has to follow the copy, one that points out
 * of it has to stay. The asynchronous load depends on the order of calls, with activation held
 * back before the first step. Event bindings are read straight from JSON text, and their fixups
 * are run by hand before the events are raised.
 */
#include <gtest/gtest.h>

#include <map>

#include "Recorder.h"
#include "platform/core/SceneLoader.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

constexpr float DT = 1.0f / 60.0f;

// Gives each test a folder and a quiet world whose asset root is that folder, so that
// templates/car.json means the file the test has just written. Members are destroyed in reverse
// order, so the world goes before the folder.
struct SceneFiles : ::testing::Test {
    TempDir dir;
    std::unique_ptr<World> w;
    void SetUp() override {
        WorldOptions o = QuietWorld();
        o.assetsRoot = dir.path().string();
        w = std::make_unique<World>(o);
    }
};

// The references are written in two ways: target starts at the template's own root name, Car/Fire,
// and other starts below it, Fire. Fire is switched off so that tests can tell a copied active
// state from an overridden one.
const char* CAR_TEMPLATE = R"({
  "name": "Car", "tag": "car",
  "components": [{"type": "Recorder", "fields": {"label": "car", "target": "Car/Fire", "other": "Fire"}}],
  "children": [{"name": "Fire", "active": false, "components": [{"type": "Recorder", "fields": {"label": "fire"}}]}]
})";

TEST_F(SceneFiles, TemplateCopiesRemapInsideReferencesAndKeepOutsideOnes) {
    dir.Write("templates/car.json", CAR_TEMPLATE);
    auto asset = w->assets.Load<TemplateAsset>("templates/car.json");
    GameObject* outside = w->CreateGameObject("Outside");
    auto* outRec = outside->AddComponent<Recorder>();
    // Point the prototype's second reference outside before spawning.
    Recorder* protoRec = asset->prototype->GetComponent<Recorder>();
    ASSERT_NE(protoRec, nullptr);
    EXPECT_TRUE(w->FindGameObjectsWithTag("car").empty()) << "prototypes are not in the scene";
    protoRec->other = Ref<Recorder>(outRec);

    GameObject* a = w->Instantiate(Template(asset), {1, 2, 3}, Quat::Identity());
    GameObject* b = w->Instantiate(Template(asset), {5, 0, 0}, Quat::Euler(0, 90, 0));
    ASSERT_TRUE(a && b);
    auto* ra = a->GetComponent<Recorder>();
    auto* rb = b->GetComponent<Recorder>();
    EXPECT_EQ(ra->label, "car");
    EXPECT_EQ(ra->target.get(), a->transform.Find("Fire")->gameObject()) << "inside reference follows the copy";
    EXPECT_EQ(rb->target.get(), b->transform.Find("Fire")->gameObject());
    EXPECT_EQ(ra->other.get(), outRec) << "outside reference is kept";
    EXPECT_FALSE(ra->target->activeSelf());
    EXPECT_EQ(a->transform.position(), (Vec3{1, 2, 3}));
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(w->FindGameObjectsWithTag("car").size(), 2u);

    // A live object can be copied the same way.
    GameObject* c = w->Instantiate(a, {0, 0, 0}, Quat::Identity());
    EXPECT_EQ(c->GetComponent<Recorder>()->target.get(), c->transform.Find("Fire")->gameObject());
}

// Every reference among the many objects and components of a larger copy lands on the copy's own
// counterpart, whatever the order the originals were made in; references out of it stay.
TEST_F(SceneFiles, ReferencesAcrossALargeCopyEachFindTheirOwnCounterpart) {
    constexpr int N = 40;
    GameObject* outside = w->CreateGameObject("Outside");
    GameObject* rig = w->CreateGameObject("Rig");
    std::vector<GameObject*> parts;
    std::vector<Recorder*> recs;
    for (int i = 0; i < N; ++i) {
        // Every third part hangs under the one before it, so the copy walks nested children too.
        Transform* parent = i % 3 == 2 ? &parts.back()->transform : &rig->transform;
        parts.push_back(w->CreateGameObject("p" + std::to_string(i), parent));
        recs.push_back(parts.back()->AddComponent<Recorder>());
        recs.back()->label = "p" + std::to_string(i);
    }
    // A second pass, because a part can refer to one with a higher index, which the first pass had
    // not made yet.
    for (int i = 0; i < N; ++i) {
        // The targets jump forwards and backwards among the parts: part 0 aims at p3, part 6 at
        // (42 + 3) % 40 = p5, which hangs under p4. Parts 4, 9, 14 and so on to 39 aim at the
        // outside object instead.
        recs[static_cast<size_t>(i)]->target = i % 5 == 4 ? outside : parts[static_cast<size_t>((i * 7 + 3) % N)];
        // Over the 40 parts, other names each recorder exactly once, since 11 and 40 have no
        // common factor; part 4 gets (44 + 5) % 40 = 9.
        recs[static_cast<size_t>(i)]->other = recs[static_cast<size_t>((i * 11 + 5) % N)];
    }
    GameObject* copy = w->Instantiate(rig, {0, 0, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    // Labels are copied along with the other fields, so they pair each copy with its original. The
    // size check has to come before the lookups below, as operator[] would add a null entry for a
    // missing label.
    std::map<std::string, Recorder*> byLabel;
    for (Recorder* r : copy->GetComponentsInChildren<Recorder>(true)) byLabel[r->label] = r;
    ASSERT_EQ(byLabel.size(), static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) {
        Recorder* r = byLabel["p" + std::to_string(i)];
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r, recs[static_cast<size_t>(i)]);
        if (i % 5 == 4) {
            EXPECT_EQ(r->target.get(), outside);
        } else {
            GameObject* t = r->target.get();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->name, "p" + std::to_string((i * 7 + 3) % N));
            // The original part has the same name, so only the root shows that the target is the
            // copied one.
            EXPECT_EQ(t->transform.root(), &copy->transform) << "target of p" << i << " is in the copy";
        }
        EXPECT_EQ(r->other.get(), byLabel["p" + std::to_string((i * 11 + 5) % N)]) << "p" << i;
    }
}

// Settings comes first in the file and refers to an object under Street, so its reference can only
// be settled once later objects exist. Car 1 and Car 2 replace the template's root name, yet
// Car/Fire has to lead to each car's own Fire.
TEST_F(SceneFiles, SceneFileBuildsObjectsAndIdsAreStable) {
    dir.Write("templates/car.json", CAR_TEMPLATE);
    std::string scene = dir.Write("scenes/Town.json", R"({"objects": [
      {"name": "Settings", "tag": "pengaturan", "layer": "Ignore Raycast", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Recorder", "fields": {"label": "settings", "target": "Street/Car 1/Fire", "speed": 2.5}}]},
      {"name": "Street", "children": [
        {"template": "templates/car.json", "name": "Car 1", "position": [10, 0, 0],
         "overrides": [{"path": "Fire", "active": true}]},
        {"template": "templates/car.json", "name": "Car 2", "position": [20, 0, 0]}
      ]}
    ]})");
    Scene& s = w->LoadSceneNow(scene);
    EXPECT_EQ(s.name, "Town");
    GameObject* settings = w->Find("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->layer(), IGNORE_RAYCAST_LAYER);
    auto* r = settings->GetComponent<Recorder>();
    EXPECT_FLOAT_EQ(r->speed, 2.5f);
    EXPECT_EQ(r->target.get(), w->FindByPath("Street/Car 1/Fire"));
    // The override path starts below the template's root and touches one instance: Car 1's Fire is
    // on, Car 2's keeps the template's false.
    EXPECT_TRUE(w->FindByPath("Street/Car 1/Fire")->activeInHierarchy());
    EXPECT_FALSE(w->FindByPath("Street/Car 2/Fire")->activeInHierarchy());
    // The template's inner reference points inside each instance.
    EXPECT_EQ(w->FindByPath("Street/Car 2")->GetComponent<Recorder>()->target.get(), w->FindByPath("Street/Car 2/Fire"));
    EXPECT_NEAR(settings->transform.eulerAngles().y, 90.0f, 1e-3f);

    std::vector<int64_t> ids;
    for (GameObject* g : w->AllGameObjects()) ids.push_back(g->GetInstanceID());
    World again(QuietWorld());
    again.assets.root = dir.path().string();
    again.LoadSceneNow(scene);
    std::vector<int64_t> ids2;
    for (GameObject* g : again.AllGameObjects()) ids2.push_back(g->GetInstanceID());
    EXPECT_EQ(ids, ids2) << "the same file gives the same ids";
    // Equal lists could still hold an id twice; the set drops repeats, so equal sizes rule that
    // out.
    std::set<int64_t> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
}

// One broken file: name ends the test's name, json is the whole scene file, and each piece of
// mustMention has to occur in the error message.
struct BrokenCase {
    const char* name;
    const char* json;
    std::vector<std::string> mustMention;
};

class BrokenScene : public SceneFiles, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScene, ErrorNamesFileObjectAndFieldAndKeepsTheOldScene) {
    const BrokenCase& c = GetParam();
    std::string path = dir.Write("scenes/Broken.json", c.json);
    GameObject* kept = w->CreateGameObject("Before");
    try {
        w->LoadSceneNow(path);
        FAIL() << "loaded a broken scene";
    } catch (const LoadError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("Broken.json"), std::string::npos) << msg;
        for (auto& m : c.mustMention) EXPECT_NE(msg.find(m), std::string::npos) << "missing '" << m << "' in: " << msg;
    }
    EXPECT_EQ(w->Find("Before"), kept) << "a failed load leaves the world as it was";
    // In the dangling case A is well formed and only its reference fails, so a count of one also
    // shows that no half-built A stays behind.
    EXPECT_EQ(w->AllGameObjects().size(), 1u);
}

// A/B asks for the full path of a nested object, while not_json has no finished object to name and
// asks only for the word JSON. GoogleTest allows only letters, digits and underscores in the names
// the lambda returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScene,
    ::testing::Values(
        BrokenCase{"wrong_type", R"({"objects":[{"name":"Lamp","components":[{"type":"Recorder","fields":{"speed":"fast"}}]}]})",
                   {"Lamp", "speed", "number"}},
        BrokenCase{"unknown_field", R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Recorder","fields":{"sped":1}}]}]}]})",
                   {"A/B", "sped", "unknown field"}},
        BrokenCase{"unknown_type", R"({"objects":[{"name":"A","components":[{"type":"NoSuchThing"}]}]})", {"A", "NoSuchThing"}},
        BrokenCase{"dangling", R"({"objects":[{"name":"A","components":[{"type":"Recorder","fields":{"target":"Nowhere/X"}}]}]})",
                   {"A", "target", "Nowhere/X"}},
        BrokenCase{"not_json", R"({"objects":[{"name": )", {"JSON"}},
        BrokenCase{"bad_vector", R"({"objects":[{"name":"A","position":[1,2]}]})", {"A", "position"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFiles, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    std::string a = dir.Write("scenes/First.json", R"({"objects":[{"name":"InFirst"}]})");
    std::string b = dir.Write("scenes/Second.json", R"({"objects":[{"name":"InSecond"}]})");
    w->SetBuildList({a, b});
    w->LoadSceneNow(a);
    GameObject* keeper = w->CreateGameObject("Keeper");
    w->DontDestroyOnLoad(keeper);
    EXPECT_EQ(w->activeScene().buildIndex, 0);
    EXPECT_EQ(w->sceneCountInBuildSettings(), 2);

    auto op = w->LoadSceneAsync("Second");
    // Set before the first step, so that the load cannot switch scenes before the test has looked
    // at it.
    op->allowSceneActivation = false;
    // Waits in real time for the file reads, so that the 30 steps below do not depend on the speed
    // of the disk.
    ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    float last = 0;
    for (int i = 0; i < 30; ++i) {
        w->Step(DT);
        EXPECT_GE(op->progress, last);
        last = op->progress;
    }
    // The reads are finished by now, so it is the withheld permission that keeps progress at 0.9
    // and the old scene in place.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(w->Find("InFirst"), nullptr);
    op->allowSceneActivation = true;
    w->Step(DT);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(w->activeScene().name, "Second");
    EXPECT_EQ(w->activeScene().buildIndex, 1);
    EXPECT_EQ(w->Find("InFirst"), nullptr);
    EXPECT_NE(w->Find("InSecond"), nullptr);
    EXPECT_EQ(w->Find("Keeper"), keeper) << "kept objects survive loads";

    // An ordinary load switches at the end of the frame in which it was asked.
    w->LoadScene(0);
    EXPECT_NE(w->Find("InSecond"), nullptr);
    w->Step(DT);
    EXPECT_NE(w->Find("InFirst"), nullptr);
    EXPECT_EQ(w->Find("Keeper"), keeper);
}

TEST_F(SceneFiles, BoundCallsReachTheirComponents) {
    struct Clicker : Component {
        Event<> onClick;
        Event<float> onValue;
    };
    GameObject* target = w->CreateGameObject("Target");
    auto* r = target->AddComponent<Recorder>();
    Clicker clicker;
    LoadContext ctx{*w, "inline", "Button", "onClick", {}, {}};
    Codec<Event<>>::Read(clicker.onClick, Json::parse(R"([{"target":"Target","component":"Recorder","operation":"Ping"}])"), ctx);
    Codec<Event<float>>::Read(clicker.onValue, Json::parse(R"([{"target":"Target","component":"Recorder","operation":"Scale"}])"), ctx);
    // Reading can leave deferred steps in the context; they run here, after both reads and before
    // the first Invoke.
    for (auto& f : ctx.fixups) f();
    int codeCalls = 0;
    clicker.onClick.AddListener([&] { ++codeCalls; });
    clicker.onClick.Invoke(*w);
    EXPECT_EQ(r->runs, 1);
    EXPECT_EQ(codeCalls, 1);
    clicker.onClick.RemoveAllListeners();
    clicker.onClick.Invoke(*w);
    EXPECT_EQ(codeCalls, 1) << "code listeners are gone";
    EXPECT_EQ(r->runs, 2) << "the level author's binding stays";
    clicker.onValue.Invoke(*w, 4.0f);
    EXPECT_FLOAT_EQ(r->speed, 4.0f) << "the event's value is passed on";
}

}  // namespace
}  // namespace ct::test
