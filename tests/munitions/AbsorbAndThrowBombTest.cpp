// The absorb-and-throw bomb: what it takes, the three-ring orbit, the throw and the removals.
#include <cmath>

#include "MunitionsFixture.h"
#include "game/munitions/AbsorbAndThrowBomb.h"
#include "game/world/DebrisBudget.h"

namespace ct::test {
namespace {

class AbsorbTest : public MunitionsTest {
protected:
    // The sphere collider is added before the bomb, and Reset is called by hand to apply the
    // authoring defaults that the first test checks.
    AbsorbAndThrowBomb* Bomb(Vec3 pos = {}) {
        GameObject* go = world->CreateGameObject("Black Hole");
        go->transform.SetPosition(pos);
        go->AddComponent<SphereCollider>();
        auto* b = go->AddComponent<AbsorbAndThrowBomb>();
        b->Reset();
        return b;
    }
    // A loose part without a body, a static trigger-free box tagged as the bomb wants.
    GameObject* Part(const std::string& name, Vec3 pos, const std::string& tag = "Collapsable") {
        return Box(name, pos, {0.2f, 0.2f, 0.2f}, tag);
    }
    // The angle lies in the horizontal plane, in degrees from +x towards +z: a point 3 units along
    // +z from the centre gives 90. Results jump between 180 and -180, so compare them with
    // Mathf::DeltaAngle and not by subtraction.
    static float AngleAround(Vec3 c, Vec3 p) { return std::atan2(p.z - c.z, p.x - c.x) * 180.0f / 3.14159265f; }
};

TEST_F(AbsorbTest, AuthoringDefaultMakesTheSphereATriggerOfTheRangeWithASource) {
    AbsorbAndThrowBomb* b = Bomb();
    auto* sphere = b->GetComponent<SphereCollider>();
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_EQ(sphere->radius, 6);
    EXPECT_TRUE(b->audioSource);
}

// With a range of 6, the part at 9 is too far and the tree has the wrong tag. An empty search must
// leave the bomb inactive, silent and alive, so that a later trigger still works once the part has
// moved to 3.
TEST_F(AbsorbTest, NothingInRangeEndsAtOnceAndCanBeTriggeredAgain) {
    AbsorbAndThrowBomb* b = Bomb();
    b->absorbSound = Beep("absorb", 1);
    GameObject* far = Part("Far", {9, 0, 0});
    GameObject* wrongTag = Part("Tree", {1, 0, 0}, "pohon");
    world->Step(DT);
    b->TriggerBomb();
    EXPECT_FALSE(b->active());
    EXPECT_FALSE(b->audioSource->isPlaying());
    Run(2);
    EXPECT_EQ(far->transform.position(), (Vec3{9, 0, 0}));
    EXPECT_EQ(wrongTag->transform.position(), (Vec3{1, 0, 0}));
    EXPECT_FALSE(b->gameObject()->IsDestroying());
    far->transform.SetPosition({3, 0, 0});
    world->Step(DT);
    b->TriggerBomb();
    EXPECT_TRUE(b->active()) << "triggered again, it takes what is now in range";
}

TEST_F(AbsorbTest, TakesAtMostFiftyInSearchOrderAndNeverInactiveOrTriggers) {
    AbsorbAndThrowBomb* b = Bomb();
    std::vector<GameObject*> parts;
    // The parts climb a spiral of radius 4. The last one sits at height 0.05 * 59 = 2.95, about
    // 4.97 units from the bomb, so all sixty are within the range of 6 and the cut to fifty comes
    // from the limit alone.
    for (int i = 0; i < 60; ++i)
        parts.push_back(Part("P" + std::to_string(i), {std::cos(i * 0.3f) * 4, 0.05f * i, std::sin(i * 0.3f) * 4}));
    GameObject* hidden = Part("Hidden", {1, 0, 1});
    hidden->SetActive(false);
    GameObject* trig = Part("Trigger", {1, 0, -1});
    trig->GetComponent<BoxCollider>()->isTrigger = true;
    world->Step(DT);
    b->TriggerBomb();
    const auto& taken = b->absorbedObjects();
    ASSERT_EQ(taken.size(), 50u);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].get(), &parts[i]->transform) << i;

    // And with fewer than fifty, neither the inactive part nor the trigger is among them.
    SetUp();
    // SetUp has run again, so the bomb and the parts are made anew; the expected count of one
    // relies on the sixty earlier parts being gone.
    b = Bomb();
    Part("A", {1, 0, 0});
    hidden = Part("Hidden", {1, 0, 1});
    hidden->SetActive(false);
    trig = Part("Trigger", {1, 0, -1});
    trig->GetComponent<BoxCollider>()->isTrigger = true;
    world->Step(DT);
    b->TriggerBomb();
    ASSERT_EQ(b->absorbedObjects().size(), 1u);
    EXPECT_EQ(b->absorbedObjects()[0]->gameObject()->name, "A");
}

TEST_F(AbsorbTest, ThreeObjectsCircleOnStaggeredRingsAHundredAndTwentyDegreesApart) {
    AbsorbAndThrowBomb* b = Bomb({5, 1, 5});
    // The parts start 2, 3 and 2 units from the bomb, so the longest pull at 10 units a second
    // takes about 0.3 s.
    GameObject* parts[3] = {Part("A", {7, 1, 5}), Part("B", {5, 1, 8}), Part("C", {3, 1, 5})};
    world->Step(DT);
    double triggeredAt = world->time.time;
    b->TriggerBomb();
    Run(0.6f);  // pulled in at 10 units a second: in their slots by now
    Vec3 c = b->holdCenter->position();
    EXPECT_EQ(c, (Vec3{5, 1, 5})) << "the hold point is a child at the bomb";
    // Each ring is 0.06 wider than the one before, which keeps neighbours at different distances.
    const float radii[3] = {0.6f, 0.66f, 0.72f};
    for (int i = 0; i < 3; ++i) {
        Vec3 p = parts[i]->transform.position();
        EXPECT_NEAR(Vec3::Distance(p, c), radii[i], 1e-3f) << i;
        EXPECT_NEAR(p.y, 1, 1e-4f);
    }
    // The ring's phase is the clock's: 180 degrees a second plus 120 per index.
    for (int i = 0; i < 3; ++i) {
        // At time 1, for example, index 2 is expected at 240 + 180 = 420 degrees, which wraps to
        // 60. DeltaAngle below then accepts the measured angle in either signed form.
        float expect = std::fmod(120.0f * static_cast<float>(i) + 180.0f * static_cast<float>(world->time.time), 360.0f);
        float got = AngleAround(c, parts[i]->transform.position());
        EXPECT_NEAR(Mathf::DeltaAngle(got, expect), 0, 0.5f) << i;
    }
    float before = AngleAround(c, parts[0]->transform.position());
    Run(0.1f);
    EXPECT_NEAR(Mathf::DeltaAngle(before, AngleAround(c, parts[0]->transform.position())), 18, 0.5f) << "180 degrees a second";
    // Thrown about 1.2 s after the trigger.
    ASSERT_TRUE(RunUntil([&] { return !b->active(); }, 2));
    EXPECT_NEAR(world->time.time - triggeredAt, 1.2, 2 * DT);
}

TEST_F(AbsorbTest, AnObjectWithoutABodyEndsEightUnitsAwayHalfASecondLaterThenGoes) {
    AbsorbAndThrowBomb* b = Bomb();
    b->releaseSound = Beep("release", 1);
    GameObject* part = Part("Slab", {2, 0, 0});
    // A Ref turns empty when its object is removed, so it can still be tested afterwards, which a
    // raw pointer cannot.
    Ref<GameObject> partRef(part);
    Ref<GameObject> bombRef(b->gameObject());
    world->Step(DT);
    b->TriggerBomb();
    Vec3 releasedFrom;
    while (b->active()) {
        // Noted before each step, so when the loop ends this holds the position from which the
        // last step threw the part.
        releasedFrom = part->transform.position();
        world->Step(DT);
    }
    EXPECT_TRUE(b->audioSource->isPlaying()) << "the release sound";
    Run(0.5f);
    EXPECT_NEAR(Vec3::Distance(part->transform.position(), releasedFrom), 8, 1e-3f);
    Vec3 landed = part->transform.position();
    Run(0.5f);
    EXPECT_EQ(part->transform.position(), landed) << "a straight line that ends there";
    // The waits add up to 0.5 + 0.5 + 1.9 = 2.9 s after the release, just short of the removal;
    // the next 0.2 s pass it.
    Run(1.9f);
    EXPECT_TRUE(partRef);
    Run(0.2f);
    EXPECT_FALSE(partRef) << "removed 3 s after the release";
    EXPECT_FALSE(bombRef) << "and the bomb with it";
}

TEST_F(AbsorbTest, ABodyGetsAnImpulseOfThreeTimesTheThrowDistance) {
    AbsorbAndThrowBomb* b = Bomb();
    GameObject* part = Part("Roof", {2, 0, 0});
    auto* rb = part->AddComponent<Rigidbody>();
    // The body starts out kinematic, so the bomb has to free it before an impulse can move it.
    rb->isKinematic = true;
    rb->useGravity = false;
    rb->mass = 2;
    world->Step(DT);
    b->TriggerBomb();
    ASSERT_TRUE(RunUntil([&] { return !b->active(); }, 2));
    world->Step(DT);
    EXPECT_FALSE(rb->isKinematic);
    // Impulse 24 on 2 kg, on top of the ring's own motion (under 2 units a second).
    EXPECT_NEAR(rb->velocity.Magnitude(), 24.0f / 2.0f, 2.0f);
    EXPECT_EQ(DebrisBudget::Of(*world).liveCount(), 1) << "a thrown body counts as debris";
}

TEST_F(AbsorbTest, KeptBombAndTargetsCanBeAbsorbedAgain) {
    AbsorbAndThrowBomb* b = Bomb();
    b->destroyBombAfterRelease = false;
    b->destroyTargetsAfterRelease = false;
    b->throwDistance = 1;  // lands 1 unit out, still in range
    GameObject* part = Part("Slab", {2, 0, 0});
    Ref<GameObject> partRef(part);
    // Set before the first step, so the bomb goes off without a call to TriggerBomb.
    b->autoTrigger = true;
    world->Step(DT);
    EXPECT_TRUE(b->active()) << "auto-triggered on the first frame";
    ASSERT_TRUE(RunUntil([&] { return !b->active(); }, 2));
    // Four seconds go past the 3 s at which bomb and target would otherwise be removed, so
    // survival here is due to the two flags.
    Run(4);
    EXPECT_TRUE(partRef);
    EXPECT_FALSE(b->gameObject()->IsDestroying());
    b->TriggerBomb();
    ASSERT_EQ(b->absorbedObjects().size(), 1u);
    EXPECT_EQ(b->absorbedObjects()[0].get(), &part->transform);
}

}  // namespace
}  // namespace ct::test
