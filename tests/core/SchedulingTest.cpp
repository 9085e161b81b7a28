/*
 * Checks what happens over time in a World: sequences, calls by name after a delay, delayed
 * removals and messages. Tests start the work, move the clock on with Run or Step, and then read
 * what the Sequencer wrote to its list or how often a Recorder ran. Timed waits, calls and
 * removals follow game time, so a time scale of zero holds all three. The last test leaves the
 * world aside and compares random streams by seed.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

namespace ct::test {
namespace {

constexpr float DT = 1.0f / 60.0f;

// A component whose sequences write their progress into a list.
class Sequencer : public Component {
public:
    // Has to be set before a sequence starts, because Steps and Outer write to it at once. The
    // tests declare the list before the World, so it outlives whatever the world still holds.
    std::vector<std::string>* out = nullptr;
    Task Steps(float wait) {
        out->push_back("first");
        co_await WaitForSeconds(wait);
        out->push_back("second");
        co_await NextFrame();
        out->push_back("third");
    }
    Task Inner() {
        out->push_back("inner-start");
        co_await WaitForSeconds(0.5f);
        out->push_back("inner-end");
    }
    Task Outer() {
        out->push_back("outer-start");
        co_await Inner();
        out->push_back("outer-end");
    }
    Task AtEndOfFrame() {
        co_await EndOfFrame();
        out->push_back("end-of-frame");
    }
    // Keeps the address, not the value, so that a later change by the test is seen; the flag has
    // to live until the sequence is done.
    Task WaitUntil(bool* flag) {
        co_await Until([flag] { return *flag; });
        out->push_back("until-done");
    }
};

TEST(Sequences, RunFirstStepAtOnceThenWaitOnGameTime) {
    std::vector<std::string> out;
    World w(QuietWorld());
    auto* s = w.CreateGameObject("s")->AddComponent<Sequencer>();
    s->out = &out;
    s->StartCoroutine(s->Steps(1.0f));
    EXPECT_EQ(out, std::vector<std::string>{"first"});
    // This leaves the clock at about 0.99, just short of the wait of 1.0; the step after it
    // reaches 1.0, and NextFrame holds the third line back for one step more.
    w.Run(0.99f, 0.01f);
    EXPECT_EQ(out.size(), 1u);
    w.Step(0.01f);
    EXPECT_EQ(out.back(), "second");
    w.Step(0.01f);
    EXPECT_EQ(out.back(), "third");
    EXPECT_EQ(w.RunningCoroutineCount(), 0u);
}

TEST(Sequences, StoppedWhileWaitingNeverRunsTheRest) {
    std::vector<std::string> out;
    World w(QuietWorld());
    auto* s = w.CreateGameObject("s")->AddComponent<Sequencer>();
    s->out = &out;
    Coroutine c = s->StartCoroutine(s->Steps(1.0f));
    w.Run(0.5f, DT);
    s->StopCoroutine(c);
    w.Run(3.0f, DT);
    EXPECT_EQ(out, std::vector<std::string>{"first"});
}

TEST(Sequences, StopWithTheirOwner) {
    std::vector<std::string> out;
    World w(QuietWorld());
    GameObject* go = w.CreateGameObject("s");
    auto* s = go->AddComponent<Sequencer>();
    s->out = &out;
    s->StartCoroutine(s->Steps(1.0f));
    w.Destroy(go);
    w.Run(2.0f, DT);
    EXPECT_EQ(out, std::vector<std::string>{"first"});
}

TEST(Sequences, NestedEndOfFrameAndUntil) {
    std::vector<std::string> out;
    World w(QuietWorld());
    auto* s = w.CreateGameObject("s")->AddComponent<Sequencer>();
    s->out = &out;
    s->StartCoroutine(s->Outer());
    EXPECT_EQ(out, (std::vector<std::string>{"outer-start", "inner-start"}));
    w.Run(0.6f, 0.1f);
    EXPECT_EQ(out, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-end"}));

    out.clear();
    s->StartCoroutine(s->AtEndOfFrame());
    EXPECT_TRUE(out.empty());
    w.Step(DT);
    EXPECT_EQ(out, std::vector<std::string>{"end-of-frame"});

    out.clear();
    bool flag = false;
    s->StartCoroutine(s->WaitUntil(&flag));
    w.Run(0.5f, DT);
    EXPECT_TRUE(out.empty());
    flag = true;
    w.Step(DT);
    EXPECT_EQ(out, std::vector<std::string>{"until-done"});
}

TEST(TimeScale, ZeroStopsSequencesCallsAndRemovalsOneResumes) {
    std::vector<std::string> out;
    HookLog hooks;
    World w(QuietWorld());
    GameObject* go = w.CreateGameObject("s");
    auto* s = go->AddComponent<Sequencer>();
    s->out = &out;
    auto* r = go->AddComponent<Recorder>();
    r->out = &hooks;
    GameObject* doomed = w.CreateGameObject("doomed");
    Ref<GameObject> doomedRef(doomed);

    // All three fall due at 1.0. The run of 0.5 leaves half of each wait, so the 0.6 after the
    // pause is enough to finish them, with room for the extra frame before the third line.
    s->StartCoroutine(s->Steps(1.0f));
    r->Invoke("Ping", 1.0f);
    w.Destroy(doomed, 1.0f);
    w.Run(0.5f, DT);
    w.time.timeScale = 0;
    // Drops the lines from the running half second, so that the count below covers only the pause.
    hooks.lines.clear();
    w.Run(5.0f, DT);
    EXPECT_EQ(out, std::vector<std::string>{"first"});
    EXPECT_EQ(r->runs, 0);
    EXPECT_TRUE(doomedRef);
    EXPECT_EQ(hooks.Count("r.FixedUpdate"), 0u) << "physics stands still";
    EXPECT_GT(w.time.unscaledTime, 5.0);
    w.time.timeScale = 1;
    w.Run(0.6f, DT);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(r->runs, 1);
    EXPECT_FALSE(doomedRef);
}

TEST(DelayedRemoval, AskedAgainTheEarliestTimeHoldsAndOneRemovalWaits) {
    // The second delay is asked straight after the first, also at time 0; only the case with equal
    // delays repeats it in every frame. If each ask started the delay afresh, that case would
    // never remove the object.
    struct Case {
        const char* name;
        float first, again;  // delays asked at time 0, then every frame
        double removedAt;
    } cases[] = {
        {"later asks change nothing", 1.0f, 3.0f, 1.0},
        {"an earlier ask brings it forward", 3.0f, 1.0f, 1.0},
        {"the same delay asked every frame keeps the first", 1.0f, 1.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(QuietWorld());
        Ref<GameObject> doomed = w.CreateGameObject("doomed");
        w.Destroy(doomed.get(), c.first);
        w.Destroy(doomed.get(), c.again);
        size_t pending = w.pendingRemovalCount();
        EXPECT_LE(pending, 2u);
        // Stays at -1 if the object outlives the 300 steps, 3 seconds in all, and then the check
        // at the end fails.
        double removedAt = -1;
        for (int i = 0; i < 300 && removedAt < 0; ++i) {
            if (doomed && c.again == c.first) w.Destroy(doomed.get(), c.again);
            w.Step(0.01f);
            if (!doomed) removedAt = w.time.time;
            else EXPECT_LE(w.pendingRemovalCount(), pending);
        }
        EXPECT_NEAR(removedAt, c.removedAt, 0.015);
    }
}

TEST(ScheduledCalls, RunOnceAfterTheDelayAndAreDroppedWithTheirTarget) {
    World w(QuietWorld());
    GameObject* go = w.CreateGameObject("r");
    auto* r = go->AddComponent<Recorder>();
    r->Invoke("Ping", 0.5f);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    w.Run(0.49f, 0.01f);
    EXPECT_EQ(r->runs, 0);
    w.Run(0.02f, 0.01f);
    EXPECT_EQ(r->runs, 1);
    w.Run(1.0f, 0.01f);
    EXPECT_EQ(r->runs, 1);

    r->Invoke("Ping", 0.5f);
    w.Destroy(go);
    w.Run(1.0f, 0.01f);  // the call finds nothing and is dropped without a word
    for (auto& e : w.log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

TEST(Messages, ReachEveryDescendantWithTheOperation) {
    World w(QuietWorld());
    GameObject* car = w.CreateGameObject("car");
    GameObject* body = w.CreateGameObject("body", &car->transform);
    GameObject* wheel = w.CreateGameObject("wheel", &body->transform);
    GameObject* plain = w.CreateGameObject("plain", &car->transform);
    plain->AddComponent<Sequencer>();  // has no Explode operation: not an error
    auto* a = car->AddComponent<Recorder>();
    auto* b = wheel->AddComponent<Recorder>();
    auto* c = wheel->AddComponent<Recorder>();
    car->BroadcastMessage("Explode");
    EXPECT_EQ(a->runs + b->runs + c->runs, 3);
    // The broadcast gave a, b and c one run each; this call reaches only the car itself, so a goes
    // to 2 and b stays at 1.
    car->SendMessage("Explode");
    EXPECT_EQ(a->runs, 2);
    EXPECT_EQ(b->runs, 1);
    w.Destroy(car);
    // Until the end of the frame a destroyed object still hears messages.
    car->BroadcastMessage("Explode");
    EXPECT_EQ(a->runs, 3);
    EXPECT_EQ(b->runs, 2);
    // After this step a, b and c point to freed components, so their counts are read before it.
    w.Step(DT);
    for (auto& e : w.log.Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
}

TEST(Random, SeededRunsRepeat) {
    Random a(42), b(42), c(7);
    for (int i = 0; i < 100; ++i) {
        float x = a.Range(-3.0f, 3.0f);
        EXPECT_EQ(x, b.Range(-3.0f, 3.0f));
        EXPECT_GE(x, -3.0f);
        EXPECT_LE(x, 3.0f);
        int k = a.Range(0, 5);
        // The result is dropped, but b has to make the same draws as a, or the comparison in the
        // next round would fail. The whole-number Range leaves out its upper end, so k runs from 0
        // to 4.
        b.Range(0, 5);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 5);
        EXPECT_LE(a.InsideUnitCircle().Magnitude(), 1.0f);
        b.InsideUnitCircle();
        EXPECT_LE(a.InsideUnitSphere().Magnitude(), 1.0f);
        b.InsideUnitSphere();
    }
    EXPECT_NE(a.Value(), c.Value());
}

}  // namespace
}  // namespace ct::test
