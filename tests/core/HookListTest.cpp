// The world asks only the components whose class defines a per-frame hook, so the lists it walks
// must not lose a hook that a class defines in a way that is easy to miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core.h"

namespace ct::test {
namespace {

std::vector<std::string>* calls = nullptr;

struct Plain : Component {};
struct Updates : Component {
    std::string id;
    void Update() override { calls->push_back(id + ".Update"); }
};
// The hook comes from a base between the class and Component.
struct InheritsUpdate : Updates {};
// A hook redeclared out of reach of the world's check.
class HidesLateUpdate : public Component {
    void LateUpdate() override { calls->push_back("hidden.LateUpdate"); }
};
struct Fixed : Component {
    void FixedUpdate() override { calls->push_back("fixed.FixedUpdate"); }
};
// A component that adds another from its own Update: the new one is asked from its first frame on.
struct Spawner : Component {
    bool done = false;
    void Update() override {
        calls->push_back("spawner.Update");
        if (done) return;
        done = true;
        auto* u = gameObject()->AddComponent<Updates>();
        u->id = "late";
    }
};

TEST(HookLists, EveryDefinedHookRunsWhereverTheClassDefinesIt) {
    static_assert(Component::HooksOf<Plain>() == 0);
    static_assert(Component::HooksOf<Updates>() == Component::HOOK_UPDATE);
    static_assert(Component::HooksOf<InheritsUpdate>() == Component::HOOK_UPDATE);
    static_assert(Component::HooksOf<HidesLateUpdate>() & Component::HOOK_LATE_UPDATE);
    static_assert(Component::HooksOf<Fixed>() == Component::HOOK_FIXED_UPDATE);

    std::vector<std::string> log;
    calls = &log;
    {
        WorldOptions o;
        o.logToStderr = false;
        World w(o);
        GameObject* go = w.CreateGameObject("A");
        go->AddComponent<Plain>();
        go->AddComponent<Updates>()->id = "first";
        go->AddComponent<InheritsUpdate>()->id = "inherited";
        go->AddComponent<HidesLateUpdate>();
        go->AddComponent<Fixed>();
        go->AddComponent<Spawner>();
        w.Step(0.02f);
        w.Step(0.02f);
        EXPECT_EQ(log, (std::vector<std::string>{
                           "fixed.FixedUpdate", "first.Update", "inherited.Update", "spawner.Update", "hidden.LateUpdate",
                           "fixed.FixedUpdate", "first.Update", "inherited.Update", "spawner.Update", "late.Update",
                           "hidden.LateUpdate"}));
        // A removed component leaves its list: nothing is asked of it afterwards.
        log.clear();
        w.Destroy(go->GetComponent<InheritsUpdate>());
        w.Step(0.02f);
        log.clear();
        w.Step(0.02f);
        EXPECT_EQ(std::count(log.begin(), log.end(), "inherited.Update"), 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "first.Update"), 1);
    }
    calls = nullptr;
}

struct NamedCounter : Component {
    int frames = 0;
    void LateUpdate() override { ++frames; }
};
CT_COMPONENT(NamedCounter)

TEST(HookLists, ComponentsMadeByNameKeepTheirHooks) {
    // A registered class made the way a scene file makes it is asked just like one added in code.
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    GameObject* go = w.CreateGameObject("Counter");
    auto* c = dynamic_cast<NamedCounter*>(go->AddComponentByName("NamedCounter"));
    ASSERT_NE(c, nullptr);
    w.Step(0.02f);
    w.Step(0.02f);
    EXPECT_EQ(c->frames, 2);
}

WorldOptions Quiet() {
    WorldOptions o;
    o.logToStderr = false;
    return o;
}

// A quiet world whose logging components write into `log` for as long as it lives.
struct LoggingWorld {
    std::vector<std::string> log;
    World w{Quiet()};
    LoggingWorld() { calls = &log; }
    ~LoggingWorld() { calls = nullptr; }
};

// Template prototypes never run; one taken out of the templates and put under a live parent runs
// from then on.
TEST(HookLists, TemplatesStayIdleUntilTakenOut) {
    LoggingWorld lw;
    World& w = lw.w;
    std::vector<std::string>& log = lw.log;
    w.SetBuildScene(w.prototypeScene());
    GameObject* proto = w.CreateGameObject("Proto");
    proto->AddComponent<Updates>()->id = "proto";
    w.SetBuildScene(nullptr);
    GameObject* live = w.CreateGameObject("Live");
    live->AddComponent<Updates>()->id = "live";
    w.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"live.Update"}));
    log.clear();
    proto->transform.SetParent(&live->transform);
    proto->SetActive(true);
    w.Step(0.02f);
    w.Step(0.02f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "proto.Update"), 2);
}

// What a search by type must answer: a walk over every component.
template <class T>
std::vector<T*> PresentByWalk(World& w) {
    std::vector<T*> r;
    for (Component* c : w.AllComponents())
        if (auto* t = dynamic_cast<T*>(c); t && !c->IsDestroying() && c->gameObject()->activeInHierarchy()) r.push_back(t);
    return r;
}

// Searches by type walk a list per class that the world keeps from the first search on; it must
// answer as a walk over every component would, through additions, removals and switched-off objects.
struct Marker {
    virtual ~Marker() = default;
};
struct MarkedUpdates : Updates, Marker {};

TEST(HookLists, SearchesByTypeFollowEveryChange) {
    LoggingWorld lw;
    World& w = lw.w;
    auto byWalk = [&w]<class T>(T*) { return PresentByWalk<T>(w); };
    std::vector<GameObject*> gos;
    for (int i = 0; i < 6; ++i) {
        gos.push_back(w.CreateGameObject("o" + std::to_string(i)));
        if (i % 2) gos.back()->AddComponent<MarkedUpdates>();
        else gos.back()->AddComponent<Updates>();
        gos.back()->AddComponent<Plain>();
    }
    auto check = [&] {
        EXPECT_EQ(w.FindObjectsOfType<Updates>(), byWalk(static_cast<Updates*>(nullptr)));
        EXPECT_EQ(w.FindObjectsOfType<Marker>(), byWalk(static_cast<Marker*>(nullptr)));
        EXPECT_EQ(w.FindObjectOfType<Marker>(), byWalk(static_cast<Marker*>(nullptr)).front());
    };
    check();
    ASSERT_EQ(w.FindObjectsOfType<Marker>().size(), 3u);
    // Added after the lists exist, including to an object made earlier; then removed and switched off.
    gos[0]->AddComponent<MarkedUpdates>();
    w.CreateGameObject("late")->AddComponent<Updates>();
    check();
    w.Destroy(gos[1]);
    w.Destroy(gos[3]->GetComponent<MarkedUpdates>());
    check();
    w.Step(0.02f);
    check();
    gos[0]->SetActive(false);
    check();
    EXPECT_EQ(w.FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(w.FindObjectsOfType<Marker>(true).size(), 2u);
}

struct MarkedCounter : NamedCounter, Marker {};
CT_COMPONENT(MarkedCounter)

// Copies of a template join the searched lists copy after copy, also a list first asked for
// between copies, and leave them when removed.
TEST(HookLists, TemplateCopiesJoinEverySearchedList) {
    LoggingWorld lw;
    World& w = lw.w;
    auto byWalk = [&w]<class T>(T*) { return PresentByWalk<T>(w); };
    GameObject* rig = w.CreateGameObject("Rig");
    rig->AddComponent<NamedCounter>();
    GameObject* arm = w.CreateGameObject("Arm", &rig->transform);
    arm->AddComponent<MarkedCounter>();
    arm->AddComponent<NamedCounter>();
    std::vector<GameObject*> copies;
    auto spawn = [&](int n) {
        for (int i = 0; i < n; ++i) copies.push_back(w.Instantiate(rig, {static_cast<float>(i), 0, 0}, Quat::Identity()));
    };
    spawn(2);
    EXPECT_EQ(w.FindObjectsOfType<NamedCounter>(), byWalk(static_cast<NamedCounter*>(nullptr)));
    spawn(3);
    EXPECT_EQ(w.FindObjectsOfType<NamedCounter>().size(), 6u * 3u);
    EXPECT_EQ(w.FindObjectsOfType<NamedCounter>(), byWalk(static_cast<NamedCounter*>(nullptr)));
    EXPECT_EQ(w.FindObjectsOfType<Marker>(), byWalk(static_cast<Marker*>(nullptr)));
    spawn(2);
    EXPECT_EQ(w.FindObjectsOfType<Marker>().size(), 8u);
    EXPECT_EQ(w.FindObjectsOfType<Marker>(), byWalk(static_cast<Marker*>(nullptr)));
    EXPECT_EQ(w.FindObjectsOfType<NamedCounter>(), byWalk(static_cast<NamedCounter*>(nullptr)));
    w.Destroy(copies[1]);
    w.Destroy(copies[4], 0.01f);
    w.Step(0.02f);
    w.Step(0.02f);
    spawn(1);
    EXPECT_EQ(w.FindObjectsOfType<Marker>().size(), 7u);
    EXPECT_EQ(w.FindObjectsOfType<Marker>(), byWalk(static_cast<Marker*>(nullptr)));
    EXPECT_EQ(w.FindObjectsOfType<NamedCounter>(), byWalk(static_cast<NamedCounter*>(nullptr)));
    // Every copy runs its per-frame hook from its first frame.
    w.Step(0.02f);
    for (NamedCounter* c : w.FindObjectsOfType<NamedCounter>()) EXPECT_GE(c->frames, 1) << c->gameObject()->name;
}

}  // namespace
}  // namespace ct::test
