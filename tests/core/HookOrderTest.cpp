/*
 * Drives a World one Step at a time and compares the hook calls that Recorder components write
 * into a HookLog with the expected order. Every HookOrder test points a recorder at its own log,
 * changes the scene through objects, components or the world, and then reads the log. Immediate
 * effects are checked straight after the call, and deferred ones such as Start, the update hooks
 * and destruction after a Step. The closing Tags test uses no recorder and checks lookups by tag
 * directly.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

namespace ct::test {
namespace {

// Matches by substring, so passing "Update" also drops the FixedUpdate and LateUpdate lines. The
// order of the remaining lines is kept.
std::vector<std::string> Without(const std::vector<std::string>& v, const std::string& hook) {
    std::vector<std::string> r;
    for (auto& s : v)
        if (s.find(hook) == std::string::npos) r.push_back(s);
    return r;
}

TEST(HookOrder, CreationFirstFrameAndEachFrame) {
    HookLog log;
    World w(QuietWorld());
    GameObject* go = w.CreateGameObject("a");
    // The sink must be set before AddComponent, because Awake and OnEnable run inside that call,
    // before the test could assign r->out. It is cleared afterwards since it is static and would
    // otherwise still point at this local log in later tests.
    Recorder::sink = &log;
    go->AddComponent<Recorder>();
    Recorder::sink = nullptr;
    // Awake and OnEnable run at once for a component added to a present object.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    log.lines.clear();
    w.Step(0.02f);  // exactly one fixed step is owed
    EXPECT_EQ(log.lines, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    log.lines.clear();
    w.Step(0.01f);  // no fixed step owed this frame
    EXPECT_EQ(log.lines, (std::vector<std::string>{"r.Update", "r.LateUpdate"}));
    log.lines.clear();
    w.Step(0.05f);  // 0.06 owed: three fixed steps
    EXPECT_EQ(log.Count("r.FixedUpdate"), 3u);
    EXPECT_EQ(log.Count("r.Start"), 0u);
}

TEST(HookOrder, FixedStepsPerFrameAreCapped) {
    HookLog log;
    World w(QuietWorld());
    auto* r = w.CreateGameObject("a")->AddComponent<Recorder>();
    r->out = &log;
    // The cap leaves 0.1 s of the 1 s step, and 0.1 / 0.02 gives the five fixed steps expected
    // below.
    w.Step(1.0f);  // a one-second stall steps at most 0.1 s of physics
    EXPECT_EQ(log.Count("r.FixedUpdate"), 5u);
}

TEST(HookOrder, ActivationPropagatesThroughTheHierarchy) {
    HookLog log;
    World w(QuietWorld());
    GameObject* parent = w.CreateGameObject("p");
    GameObject* child = w.CreateGameObject("c", &parent->transform);
    // With the parent off before the component is added, Awake is held back, which leaves time to
    // set out and still catch the first hooks.
    parent->SetActive(false);
    auto* r = child->AddComponent<Recorder>();
    r->out = &log;
    EXPECT_TRUE(log.lines.empty()) << "no hooks while the parent is off";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    parent->SetActive(true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(log.lines.back(), "r.OnDisable");
    EXPECT_FALSE(r->isActiveAndEnabled());
    // Switching the child itself while the parent is off changes nothing visible.
    child->SetActive(false);
    child->SetActive(true);
    EXPECT_EQ(log.Count("r.OnEnable"), 1u);
    parent->SetActive(true);
    EXPECT_EQ(log.Count("r.OnEnable"), 2u);
    EXPECT_EQ(log.Count("r.Awake"), 1u);
    // This is the second OnDisable; the first came from switching the parent off. Start has not
    // run yet because no Step has happened, so it stays pending until the component is enabled
    // again.
    r->SetEnabled(false);
    EXPECT_EQ(log.Count("r.OnDisable"), 2u);
    w.Step(0.02f);
    EXPECT_EQ(log.Count("r.Update"), 0u) << "a disabled component gets no Update";
    EXPECT_EQ(log.Count("r.Start"), 0u);
    r->SetEnabled(true);
    w.Step(0.02f);
    EXPECT_EQ(log.Count("r.Start"), 1u);
    EXPECT_EQ(log.Count("r.Update"), 1u);
}

TEST(HookOrder, DestructionAtEndOfFrameChildrenFirst) {
    HookLog log;
    World w(QuietWorld());
    GameObject* parent = w.CreateGameObject("p");
    GameObject* child = w.CreateGameObject("c", &parent->transform);
    auto* rp = parent->AddComponent<Recorder>();
    rp->out = &log;
    rp->label = "p";
    auto* rc = child->AddComponent<Recorder>();
    rc->out = &log;
    rc->label = "c";
    // Runs Start now, so that it does not show up among the destruction hooks compared below.
    w.Step(0.02f);
    Ref<GameObject> refParent(parent), refChild(child);
    Ref<Recorder> refComp(rc);
    log.lines.clear();
    w.Destroy(parent);
    EXPECT_TRUE(refParent) << "still there until the end of the frame";
    w.Step(0.01f);
    // The update hooks are filtered out, so the test fixes only the teardown order: the child is
    // finished completely before the parent begins.
    auto seen = Without(log.lines, "Update");
    EXPECT_EQ(seen, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_FALSE(refParent);
    EXPECT_TRUE(refChild == nullptr);
    EXPECT_FALSE(refComp);
    // Using a Ref to a destroyed object throws, where a raw pointer would dangle.
    EXPECT_THROW(refChild->SetActive(true), MissingReferenceError);
    EXPECT_TRUE(w.AllGameObjects().empty());
}

TEST(HookOrder, ChildCountChangesAreNotified) {
    HookLog log;
    World w(QuietWorld());
    GameObject* parent = w.CreateGameObject("p");
    auto* r = parent->AddComponent<Recorder>();
    r->out = &log;
    GameObject* a = w.CreateGameObject("a", &parent->transform);
    GameObject* b = w.CreateGameObject("b", &parent->transform);
    EXPECT_EQ(log.Count("r.ChildrenChanged"), 2u);
    b->transform.SetParent(nullptr);
    EXPECT_EQ(log.Count("r.ChildrenChanged"), 3u);
    // Destroy alone does not change the child list yet; the fourth notification is checked after
    // the Step that removes the object.
    w.Destroy(a);
    w.Step(0.02f);
    EXPECT_EQ(log.Count("r.ChildrenChanged"), 4u);
    EXPECT_EQ(parent->transform.childCount(), 0);
}

TEST(HookOrder, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    HookLog log;
    World w(QuietWorld());
    // The thrower is created before the recorder, so the recorder's single Update shows that the
    // loop went on past the exception.
    w.CreateGameObject("t")->AddComponent<Thrower>();
    auto* r = w.CreateGameObject("r")->AddComponent<Recorder>();
    r->out = &log;
    w.Step(0.02f);
    EXPECT_EQ(log.Count("r.Update"), 1u);
    bool found = false;
    for (auto& e : w.log.Entries()) found |= e.level == LogLevel::Error && e.text.find("boom") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Tags, FindPresentObjectsByTag) {
    World w(QuietWorld());
    GameObject* a = w.CreateGameObject("a");
    GameObject* b = w.CreateGameObject("b");
    GameObject* c = w.CreateGameObject("c");
    a->SetTag("rumah");
    b->SetTag("rumah");
    c->SetTag("pohon");
    EXPECT_EQ(w.FindGameObjectsWithTag("rumah").size(), 2u);
    b->SetActive(false);
    // Switching b off hides it from the search although its tag is unchanged.
    EXPECT_EQ(w.FindGameObjectsWithTag("rumah"), std::vector<GameObject*>{a});
    a->SetTag("car");
    EXPECT_TRUE(w.FindGameObjectsWithTag("rumah").empty());
    EXPECT_EQ(w.FindWithTag("car"), a);
    w.Destroy(a);
    w.Step(0.01f);
    EXPECT_EQ(w.FindWithTag("car"), nullptr);
    EXPECT_EQ(w.FindWithTag("pohon"), c);
}

}  // namespace
}  // namespace ct::test
