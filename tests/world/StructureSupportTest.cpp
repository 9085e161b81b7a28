/*
 * Runs each component in a log-quiet World of its own and reads the outcome from object liveness,
 * active flags, counters and the log. Components are attached first and take effect as the world
 * is stepped, so the tests step by DT between an action and its check. Objects that may vanish are
 * watched through Ref, which turns false once its target is gone. The clock moves only through
 * Step and Run, which makes the delays exact to within a frame or two.
 */
#include <gtest/gtest.h>

#include "game/world/DestroyIfChildLess.h"
#include "game/world/LampuController.h"
#include "game/world/ParentDestroyIfChildDestroyed.h"
#include "game/world/ParentScriptManager.h"

namespace ct {
namespace {

constexpr float DT = 1.0f / 60.0f;

WorldOptions Quiet() {
    WorldOptions o;
    o.logToStderr = false;
    return o;
}

GameObject* HouseWithParts(World& w, int parts) {
    GameObject* house = w.CreateGameObject("House");
    for (int i = 0; i < parts; ++i) w.CreateGameObject("Part" + std::to_string(i), &house->transform);
    return house;
}

TEST(ParentDestroyIfChildDestroyed, GoesFiveSecondsAfterTheFirstLostPartWithoutRescheduling) {
    World w(Quiet());
    GameObject* house = HouseWithParts(w, 10);
    house->AddComponent<ParentDestroyIfChildDestroyed>();
    Ref<GameObject> ref(house);
    w.Step(DT);
    w.Destroy(house->transform.GetChild(0)->gameObject());
    w.Step(DT);
    // Read after the step that registers the loss, so the five seconds count from here; two frames
    // of tolerance cover rounding to whole steps.
    double lost = w.time.time;
    w.Run(2.0f, DT);
    w.Destroy(house->transform.GetChild(0)->gameObject());  // a second loss does not reschedule
    while (ref && w.time.time < lost + 10) w.Step(DT);
    EXPECT_FALSE(ref);
    EXPECT_NEAR(w.time.time - lost, 5.0, 2 * DT);
}

TEST(ParentDestroyIfChildDestroyed, GainingOrKeepingPartsDoesNothing) {
    World w(Quiet());
    GameObject* house = HouseWithParts(w, 3);
    house->AddComponent<ParentDestroyIfChildDestroyed>();
    Ref<GameObject> ref(house);
    w.Step(DT);
    w.CreateGameObject("Extra", &house->transform);
    house->transform.GetChild(0)->SetParent(nullptr);  // 3 again: not below the first count
    w.Run(8.0f, DT);
    EXPECT_TRUE(ref);
}

TEST(DestroyIfChildLess, RemovedOnItsFirstFrameWhenShortOfChildren) {
    World w(Quiet());
    // Seven and eight children straddle the default minimum: seven is too few, eight is just
    // enough, and losing one of the eight later tips that object over as well.
    GameObject* few = HouseWithParts(w, 7);
    few->AddComponent<DestroyIfChildLess>();
    GameObject* enough = HouseWithParts(w, 8);
    enough->AddComponent<DestroyIfChildLess>();
    Ref<GameObject> a(few), b(enough);
    w.Step(DT);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    w.Destroy(enough->transform.GetChild(3)->gameObject());
    w.Step(DT);
    EXPECT_TRUE(b) << "the loss is seen the next frame";
    w.Step(DT);
    EXPECT_FALSE(b);
}

TEST(LampuController, LampsGoOffAfterTwoSecondsAndFollowTheSwitches) {
    World w(Quiet());
    std::vector<GameObject*> lamps;
    for (int i = 0; i < 12; ++i) {
        lamps.push_back(w.CreateGameObject("Lamp"));
        lamps.back()->SetTag("lampu");
    }
    auto* c = w.CreateGameObject("Settings")->AddComponent<LampuController>();
    w.Step(DT);
    EXPECT_TRUE(w.log.Contains("Jumlah lampu ditemukan: 12"));
    c->LampuNyala();  // within the first two seconds: undone by the scheduled switch-off
    EXPECT_TRUE(w.log.Contains("Semua lampu dinyalakan."));
    // One step plus 1.9 s is about 1.92 s, just short of the switch-off; the next 0.2 s passes the
    // two second mark.
    w.Run(1.9f, DT);
    EXPECT_TRUE(lamps[0]->activeSelf());
    w.Run(0.2f, DT);
    EXPECT_TRUE(w.log.Contains("Semua lampu dimatikan."));
    for (auto* l : lamps) EXPECT_FALSE(l->activeSelf());
    w.Destroy(lamps[3]);
    w.Step(DT);
    CallOperation(c, "LampuNyala");  // a removed lamp is skipped
    EXPECT_TRUE(lamps[0]->activeSelf());
    EXPECT_EQ(w.FindGameObjectsWithTag("lampu").size(), 11u);
}

struct Runner : Component {
    int runs = 0;
    void Run() { ++runs; }
    // Registers Run under its name, which lets it be called by string without the caller knowing
    // this type.
    static void Describe(Schema<Runner>& s) { s.Operation("Run", &Runner::Run); }
};
CT_COMPONENT(Runner)

TEST(ParentScriptManager, AsksEveryScriptBelowToRunOnce) {
    World w(Quiet());
    GameObject* root = w.CreateGameObject("Root");
    auto* mine = root->AddComponent<Runner>();
    GameObject* child = w.CreateGameObject("Child", &root->transform);
    auto* deep = w.CreateGameObject("Deep", &child->transform)->AddComponent<Runner>();
    // Plain has no children, so the default minimum would destroy it on its first frame; zero
    // keeps it alive.
    w.CreateGameObject("Plain", &child->transform)->AddComponent<DestroyIfChildLess>()->minChildren = 0;
    root->AddComponent<ParentScriptManager>();
    w.Step(DT);
    // The second step would raise the counters to 2 if the request were repeated every frame.
    w.Step(DT);
    EXPECT_EQ(mine->runs, 1);
    EXPECT_EQ(deep->runs, 1);
    for (auto& e : w.log.Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
}

}  // namespace
}  // namespace ct
