// The three laser rigs: the ring's radius and the lines' widths over time, the spacing and turn of
// the ring, empty slots, the lines aimed at the centre, the rig's removal after its active time,
// and LineScaler.
#include <cmath>
#include <functional>

#include "BeamsFixture.h"
#include "game/beams/LaserController.h"
#include "game/beams/LaserController1.h"
#include "game/beams/LaserController2.h"
#include "game/beams/LineScaler.h"

namespace ct::test {
namespace {

// Picks the component MakeRig builds. Ring uses LaserController with its `lasers` list; the other
// two share OrbitLaserRig, with `orbitLasers` and a centre laser. Closing shrinks its ring as Ring
// does, while Opening widens it.
enum class Variant { Ring, Closing, Opening };

class LaserRigTest : public BeamsTest {
protected:
    // A rig at `at` with `count` lasers (children with a line in their own coordinates, turned
    // to look down); slots listed in `empty` stay unset, lasers listed in `unlined` get no line.
    // Orbiting variants get a centre laser too. The rig starts on the next Step.
    LaserRig* MakeRig(Variant v, Vec3 at, int count, std::vector<int> empty = {}, std::vector<int> unlined = {},
                      const std::function<void(LaserRig*)>& tune = {}) {
        GameObject* go = world->CreateGameObject("Rig");
        // Kept inactive until its lasers, lists and tuned fields are in place, so the rig's first
        // frame already sees the complete setup.
        go->SetActive(false);
        go->transform.SetPosition(at);
        auto make = [&](const std::string& name, bool lined) {
            GameObject* l = world->CreateGameObject(name, &go->transform);
            l->transform.SetLocalRotation(Quat::Euler(90, 0, 0));
            if (lined) {
                auto* line = l->AddComponent<LineRenderer>();
                // Points are in the laser's own space, so (0, 0, 2) means two units along its
                // forward axis wherever the ring carries it.
                line->useWorldSpace = false;
                line->SetPositionCount(0);
            }
            return &l->transform;
        };
        std::vector<Ref<Transform>> ring;
        for (int i = 0; i < count; ++i) {
            // A skipped slot still pushes an empty reference, so an index in the list always
            // equals the slot number used for the angle.
            bool skip = std::find(empty.begin(), empty.end(), i) != empty.end();
            bool lined = std::find(unlined.begin(), unlined.end(), i) == unlined.end();
            ring.push_back(skip ? Ref<Transform>() : Ref<Transform>(make("Laser " + std::to_string(i), lined)));
        }
        // A copy: a test that later changes the rig's own list leaves this one as it was.
        lasers = ring;
        LaserRig* rig = nullptr;
        if (v == Variant::Ring) {
            auto* c = go->AddComponent<LaserController>();
            c->lasers = ring;
            rig = c;
        } else {
            // The cast gives both branches a common type; pointers to two different derived
            // classes would not compile in one conditional expression.
            OrbitLaserRig* c = v == Variant::Closing ? static_cast<OrbitLaserRig*>(go->AddComponent<LaserController1>())
                                                     : go->AddComponent<LaserController2>();
            c->orbitLasers = ring;
            c->centerLaser = make("Center", true);
            centre = c->centerLaser;
            rig = c;
        }
        if (tune) tune(rig);
        go->SetActive(true);
        return rig;
    }
    // Needs a set slot, since it dereferences `t`; gives null for a laser made without a line.
    static LineRenderer* LineOf(const Ref<Transform>& t) { return t->gameObject()->GetComponent<LineRenderer>(); }
    // Ignores height, so it measures the ring's radius in the horizontal plane.
    static float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    // Degrees of `p` round `c`, from +X towards +Z, in 0..360.
    static float Angle(Vec3 p, Vec3 c) {
        // atan2 gives -180..180, so negative results move up a full turn: -90 becomes 270.
        float a = std::atan2(p.z - c.z, p.x - c.x) * RAD2DEG;
        return a < 0 ? a + 360 : a;
    }
    static float AngleDiff(float a, float b) {
        // The shorter way round, 0..180. The inputs may exceed a full turn: 10 against 390 differ
        // by 380, which folds to 20; 350 against 10 gives 340, then 20.
        float d = std::fmod(std::fabs(a - b), 360.0f);
        return d > 180 ? 360 - d : d;
    }

    std::vector<Ref<Transform>> lasers;
    Ref<Transform> centre;
};

TEST_F(LaserRigTest, RadiusAndWidthGoLinearlyFromStartToEndAndStay) {
    struct Case {
        const char* name;
        Variant variant;
        float seconds, radius, width;
    };
    // Radius runs between 5 and 0.5 and width from 0.5 to 0.05, both over 3 seconds. After 1 s a
    // closing ring is at 5 - 4.5 / 3 = 3.5, an opening one at 0.5 + 1.5 = 2, and the width at 0.5
    // - 0.45 / 3 = 0.35. Past 3 s the end values hold.
    const Case cases[] = {
        {"ring, halfway", Variant::Ring, 1.5f, 2.75f, 0.275f},
        {"closing, halfway", Variant::Closing, 1.5f, 2.75f, 0.275f},
        {"opening, halfway", Variant::Opening, 1.5f, 2.75f, 0.275f},
        {"closing, a third", Variant::Closing, 1.0f, 3.5f, 0.35f},
        {"opening, a third", Variant::Opening, 1.0f, 2.0f, 0.35f},
        {"closing, at the end", Variant::Closing, 3.0f, 0.5f, 0.05f},
        {"opening, at the end", Variant::Opening, 3.0f, 5.0f, 0.05f},
        {"ring, long after", Variant::Ring, 7.0f, 0.5f, 0.05f},
        {"opening, long after", Variant::Opening, 7.0f, 5.0f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world inside one test, so SetUp and TearDown run here in addition
        // to the framework's own calls.
        SetUp();
        Vec3 at{10, 20, -4};
        MakeRig(c.variant, at, 4);
        Run(c.seconds);
        for (const Ref<Transform>& l : lasers) {
            EXPECT_NEAR(FlatDistance(l->position(), at), c.radius, 2e-3f);
            EXPECT_NEAR(l->position().y, at.y, 1e-4f) << "the ring is horizontal at the rig's height";
            EXPECT_NEAR(LineOf(l)->startWidth, c.width, 1e-4f);
            EXPECT_NEAR(LineOf(l)->endWidth, c.width, 1e-4f);
        }
        // Unset for the Ring variant, which has no centre laser.
        if (centre) {
            EXPECT_NEAR(LineOf(centre)->startWidth, c.width, 1e-4f);
        }
        TearDown();
        lasers.clear();
        // MakeRig assigns `centre` only for orbiting variants, so without this reset a Ring case
        // could inherit the reference of the case before it.
        centre = nullptr;
    }
}

TEST_F(LaserRigTest, FourLasersSitNinetyDegreesApartAndTurnFiftyDegreesASecond) {
    Vec3 at{0, 30, 0};
    MakeRig(Variant::Ring, at, 4);
    Run(0.5f);
    // The phase follows the game clock, not the rig's age.
    float base = std::fmod(static_cast<float>(world->time.time) * 50, 360.0f);
    for (int i = 0; i < 4; ++i) EXPECT_LT(AngleDiff(Angle(lasers[i]->position(), at), base + 90.0f * i), 0.05f) << i;
    float before = Angle(lasers[0]->position(), at);
    Run(1.0f);
    // One second's turn stays below 180 degrees, so AngleDiff returns it unfolded.
    EXPECT_NEAR(AngleDiff(Angle(lasers[0]->position(), at), before), 50, 0.1f);
}

TEST_F(LaserRigTest, AnEmptySlotKeepsItsPlaceAndAnUnlinedLaserStillTurns) {
    Vec3 at{0, 30, 0};
    MakeRig(Variant::Closing, at, 4, /*empty=*/{1}, /*unlined=*/{2});
    Run(0.5f);
    float base = std::fmod(static_cast<float>(world->time.time) * 50, 360.0f);
    EXPECT_FALSE(lasers[1]);
    // Lasers 2 and 3 must stay at 180 and 270 degrees from the base. Were the empty slot left out
    // of the spacing, the three would sit 120 apart.
    for (int i : {0, 2, 3}) EXPECT_LT(AngleDiff(Angle(lasers[i]->position(), at), base + 90.0f * i), 0.05f) << i;
    EXPECT_EQ(lasers[2]->gameObject()->GetComponent<LineRenderer>(), nullptr);
    EXPECT_NEAR(FlatDistance(lasers[2]->position(), at), FlatDistance(lasers[0]->position(), at), 1e-4f);
}

TEST_F(LaserRigTest, FirstFrameGivesEachLineTwoPointsAShortStretchAhead) {
    for (Variant v : {Variant::Ring, Variant::Closing}) {
        SCOPED_TRACE(v == Variant::Ring ? "ring" : "closing");
        SetUp();
        // A rig that never turns (no time passes) keeps what its first frame set up.
        LaserRig* rig = MakeRig(v, {0, 30, 0}, 3);
        // A zero-length step runs the first frame while the width is still at its starting 0.5.
        world->Step(0);
        for (const Ref<Transform>& l : lasers) {
            LineRenderer* line = LineOf(l);
            ASSERT_EQ(line->positionCount(), 2) << "a line with no points gets two";
            EXPECT_EQ(line->startWidth, 0.5f);
            EXPECT_EQ(line->endWidth, 0.5f);
            // Checked for the ring only: an orbiting rig aims its lines at the centre, so their
            // end points differ.
            if (v == Variant::Ring) {
                EXPECT_EQ(line->GetPosition(0), Vec3(0, 0, 0));
                EXPECT_EQ(line->GetPosition(1), Vec3(0, 0, 2));
            }
        }
        if (v == Variant::Closing) {
            auto* orbit = static_cast<OrbitLaserRig*>(rig);
            // Cut back to one point so that the direct SetupLaser call has to restore the second.
            LineOf(lasers[1])->SetPositionCount(1);
            orbit->SetupLaser(lasers[1], 0.7f);
            LineRenderer* line = LineOf(lasers[1]);
            ASSERT_EQ(line->positionCount(), 2);
            EXPECT_EQ(line->GetPosition(0), Vec3(0, 0, 0));
            EXPECT_EQ(line->GetPosition(1), Vec3(0, 0, 2));
            EXPECT_EQ(line->startWidth, 0.7f);
            // Null lasers must be passed over; getting past these two calls is the whole check.
            orbit->SetupLaser(nullptr, 1);
            orbit->UpdateLaserWidth(nullptr, 1, {});
        }
        TearDown();
        lasers.clear();
        centre = nullptr;
    }
}

TEST_F(LaserRigTest, OrbitingLinesRunToTheCentreAndTheCentreLineHasNoLength) {
    Vec3 at{5, 30, 5};
    MakeRig(Variant::Closing, at, 3);
    // A scaled laser: the end point is written in its whole local coordinates.
    lasers[0]->SetLocalScale({2, 2, 2});
    Run(1.0f);
    for (const Ref<Transform>& l : lasers) {
        LineRenderer* line = LineOf(l);
        EXPECT_EQ(line->GetPosition(0), Vec3(0, 0, 0));
        // Converted back to world space with position, rotation and scale. After 1 s the radius is
        // 3.5, so at scale 2 the local end must be 1.75 away; a local length of 3.5 would reach 7
        // units.
        Vec3 end = l->TransformPoint(line->GetPosition(1));
        EXPECT_LT(Vec3::Distance(end, at), 1e-3f);
    }
    EXPECT_LT(Vec3::Distance(centre->position(), at), 1e-5f);
    // The centre laser stands on the very point it aims at, so its local end is the origin.
    EXPECT_LT(LineOf(centre)->GetPosition(1).Magnitude(), 1e-4f);
}

TEST_F(LaserRigTest, TheRigGoesInTheFrameItsTimeIsUpWithoutAFinalTurn) {
    // Steps of a quarter second add up exactly: the fourth reaches the active time of 1 s.
    LaserRig* rig = MakeRig(Variant::Ring, {0, 30, 0}, 2, {}, {}, [](LaserRig* r) { r->activeDuration = 1; });
    // References taken now can be tested after the removal, when the raw `rig` pointer must no
    // longer be used.
    Ref<GameObject> go = rig->gameObject();
    Ref<Transform> laser = lasers[0];
    for (int i = 0; i < 3; ++i) world->Step(0.25f);
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->IsDestroying());
    world->Step(0.25f);
    EXPECT_FALSE(go) << "removed at the end of the frame its time ran out";
    EXPECT_FALSE(laser) << "its lasers go with it";
}

TEST_F(LaserRigTest, NoRingUpdateInTheFrameOfRemoval) {
    LaserRig* rig = MakeRig(Variant::Ring, {0, 30, 0}, 2, {}, {}, [](LaserRig* r) { r->activeDuration = 1; });
    // A laser outside the rig is moved by it but outlives it.
    GameObject* free = world->CreateGameObject("Free Laser");
    // Replaces a child with an object outside the rig's hierarchy, so its position can still be
    // read once the rig is gone. The cast holds because this rig was built as Variant::Ring.
    static_cast<LaserController*>(rig)->lasers[1] = &free->transform;
    Ref<GameObject> go = rig->gameObject();
    for (int i = 0; i < 3; ++i) world->Step(0.25f);
    // The position at 0.75 s. Another ring update would turn it 12.5 degrees further, so an
    // unchanged position shows that the last frame skipped it.
    Vec3 last = free->transform.position();
    world->Step(0.25f);
    EXPECT_FALSE(go);
    EXPECT_EQ(free->transform.position(), last);
}

TEST_F(LaserRigTest, LineScalerSetsItsWidthsOnTheFirstFrameAndWhenAFieldIsSet) {
    GameObject* go = world->CreateGameObject("Beam");
    // Inactive while the fields are set, so the first frame applies these widths and not the
    // defaults of 0.5.
    go->SetActive(false);
    auto* line = go->AddComponent<LineRenderer>();
    auto* scaler = go->AddComponent<LineScaler>();
    EXPECT_EQ(scaler->startWidth, 0.5f);
    EXPECT_EQ(scaler->endWidth, 0.5f);
    scaler->startWidth = 1.2f;
    scaler->endWidth = 0.3f;
    go->SetActive(true);
    EXPECT_EQ(line->startWidth, 1) << "nothing before the first frame";
    world->Step(DT);
    EXPECT_EQ(line->startWidth, 1.2f);
    EXPECT_EQ(line->endWidth, 0.3f);
    // No Step follows, so the new width has to reach the line through the field write itself.
    SetField(scaler, "endWidth", 0.8);
    EXPECT_EQ(line->endWidth, 0.8f) << "a field set by name shows at once";
}

}  // namespace
}  // namespace ct::test
