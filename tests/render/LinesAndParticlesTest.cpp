// Lines and particles: on screen, and particle systems' play state on game time with no window.
#include "RenderFixture.h"

#include <cmath>
#include <cstring>

namespace ct::test {
namespace {

using LinesOnScreen = RenderFixture;

// Widths and coordinate space stay at the component's defaults, so each test sets what it needs on
// the returned renderer before it draws a frame.
LineRenderer* MakeLine(World& w, Vec3 a, Vec3 b, std::shared_ptr<Material> m) {
    GameObject* go = w.CreateGameObject("Line");
    auto* lr = go->AddComponent<LineRenderer>();
    lr->SetPositions({a, b});
    lr->SetSharedMaterial(std::move(m));
    return lr;
}

TEST_F(LinesOnScreen, AdditiveBeamTapersFromStartToEndWidth) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    auto* lr = MakeLine(*world, {-5, 0, 0}, {5, 0, 0}, Mat("Additive", {1, 0.1f, 0.1f}));
    // The width runs linearly over x from -5 to 5. At x = -4 the half width is about 0.45 and at x
    // = 4 about 0.07, so the same offset of 0.3 from the axis lies inside the beam at one end and
    // outside it at the other.
    lr->SetWidth(1.0f, 0.05f);
    auto shot = Frame();
    EXPECT_GT(At(*shot, {0, 0, 0}).r, 0.8f);
    EXPECT_GT(At(*shot, {-4, 0.3f, 0}, 1).r, 0.8f);  // width 0.9 there
    EXPECT_LT(At(*shot, {4, 0.3f, 0}, 1).r, 0.1f);   // width 0.15 there
    EXPECT_LT(At(*shot, {0, 2, 0}).r, 0.1f);
}

TEST_F(LinesOnScreen, TextureRepeatsAlongTheLineByTheMaterialsScale) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    auto stripes = std::make_shared<Texture2D>(2, 1);
    stripes->SetPixel(0, 0, Color::White());
    stripes->SetPixel(1, 0, Color::Black());
    // Point filtering keeps the two texels from blending into each other, so each half repeat is
    // one flat colour.
    stripes->filterMode = FilterMode::Point;
    auto m = Mat("Unlit", Color::White());
    m->SetMainTexture(stripes);
    m->SetTextureScale("_MainTex", {4, 1});
    auto* lr = MakeLine(*world, {-4, 0, 0}, {4, 0, 0}, m);
    lr->SetWidth(1, 1);
    auto shot = Frame();
    // Eight half-repeats along the line: white, black, white…
    for (int k = 0; k < 8; ++k) {
        // The middle of band k: -3.5 for k = 0, 3.5 for k = 7. Sampling there stays away from the
        // edges between bands.
        float x = -4 + 8 * (k + 0.5f) / 8;
        float l = Luma::Of(At(*shot, {x, 0, 0}, 1));
        if (k % 2 == 0) EXPECT_GT(l, 0.8f) << "segment " << k;
        else EXPECT_LT(l, 0.2f) << "segment " << k;
    }
}

TEST_F(LinesOnScreen, LocalSpaceLineFollowsItsObject) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    auto* lr = MakeLine(*world, {-1, 0, 0}, {1, 0, 0}, Mat("Unlit", {0, 1, 0}));
    // The positions now count from the object, so once it moves to (2, 1, 0) the line runs from
    // (1, 1, 0) to (3, 1, 0). The first sample is its middle; the second is the origin, where the
    // line would be if its points were still taken as world positions.
    lr->useWorldSpace = false;
    lr->SetWidth(0.5f, 0.5f);
    lr->transform().SetPosition({2, 1, 0});
    auto shot = Frame();
    EXPECT_GT(At(*shot, {2, 1, 0}).g, 0.8f);
    EXPECT_LT(At(*shot, {0, 0, 0}).g, 0.1f);
}

using ParticlesOnScreen = RenderFixture;

TEST_F(ParticlesOnScreen, BurstOfSparksIsVisibleWhereItIsEmitted) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    GameObject* go = world->CreateGameObject("Sparks");
    go->transform.SetPosition({1, 0.5f, 0});
    auto* ps = go->AddComponent<ParticleSystem>();
    // Without a steady rate the burst is the only source, which lets the test demand exactly 40
    // particles.
    ps->rateOverTime = 0;
    ps->bursts = {ParticleBurst{0, 40, 1, 0.1f}};
    // At no more than 0.5 units a second, a spark moves less than 0.01 units in the single frame
    // drawn, far less than its size of 0.6.
    ps->startSpeed = MinMaxFloat(0, 0.5f);
    ps->startSize = 0.6f;
    ps->startLifetime = 2;
    ps->startColor = MinMaxColor(Color{1, 0.5f, 0.1f, 1});
    ps->SetSharedMaterial(Mat("Additive", Color::White()));
    auto shot = Frame();
    ASSERT_EQ(ps->particleCount(), 40);
    Color c = At(*shot, {1, 0.5f, 0}, 1);
    EXPECT_GT(c.r, 0.5f);
    // The material is white, so a surplus of red over blue can only come from the particles' start
    // colour.
    EXPECT_GT(c.r, c.b + 0.3f);
    EXPECT_LT(Luma::Of(At(*shot, {-3, -1.5f, 0})), 0.1f);
}

// ---- simulation, no window ------------------------------------------------------------------

class ParticleSimulation : public ::testing::Test {
protected:
    ParticleSimulation() : world(Options()) {}
    // Static, because the constructor calls it to build the world member, and because one test
    // makes further worlds from the same options.
    static WorldOptions Options() {
        WorldOptions o;
        o.logToStderr = false;
        return o;
    }
    // The system already plays when this returns, but no time passes until the world runs, so a
    // test can still change rate, bursts and shape before the first particle.
    ParticleSystem* Make(bool loop, float duration, float lifetime) {
        auto* ps = world.CreateGameObject("Effect")->AddComponent<ParticleSystem>();
        ps->loop = loop;
        ps->duration = duration;
        ps->startLifetime = lifetime;
        return ps;
    }
    World world;
};

// Three looks at one timeline: at 0.5 s it emits, at 1.25 s it only has particles left, at 1.75 s
// it is over. A system that doesn't loop counts as playing for as long as it has live particles.
TEST_F(ParticleSimulation, OneShotPlaysUntilItsLastParticleDies) {
    ParticleSystem* ps = Make(false, 1.0f, 0.5f);
    ps->rateOverTime = 100;
    ASSERT_TRUE(ps->isPlaying()) << "plays on awake";
    world.Run(0.5f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isEmitting());
    // 100 a second for half a second is about 50, and hardly any has reached its lifetime of 0.5
    // s; the limit of 30 leaves room for how the steps fall.
    EXPECT_GT(ps->particleCount(), 30);
    world.Run(0.75f);  // emission ended at 1 s, the last particles live until about 1.5 s
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    world.Run(0.5f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    // The service is looked up before it is asked, since a world with no render service passes
    // just as one with a service but no window does.
    EXPECT_FALSE(world.FindService<RenderService>() && world.FindService<RenderService>()->hasWindow());
}

TEST_F(ParticleSimulation, StopEndsPlayingAtOnceButLetsParticlesFinish) {
    ParticleSystem* ps = Make(true, 5, 1);
    world.Run(0.5f);
    int alive = ps->particleCount();
    ASSERT_GT(alive, 0);
    // From here on nothing new is emitted, so the count may only fall from the number alive now,
    // while the remaining particles go on ageing.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    world.Step(0.1f);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LE(ps->particleCount(), alive);
    // With the step before it this makes 1.2 s since the stop, longer than the lifetime of 1 s, so
    // even the youngest particle is gone.
    world.Run(1.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
}

// A burst of 10 with three cycles gives 30 within one pass. A looping system of 1 s run for 2.5 s
// starts its burst at 0, 1 and 2 s, which also gives 30.
TEST_F(ParticleSimulation, BurstsFireOnTheirCyclesAndLoopsRepeatThem) {
    struct Case {
        bool loop;
        int cycles;
        float runFor;
        int expected;
    } cases[] = {{false, 1, 0.5f, 10}, {false, 3, 0.5f, 30}, {true, 1, 2.5f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " cycles " << c.cycles);
        // A lifetime of 10 s outlasts the longest run, so the live count equals the number
        // emitted.
        ParticleSystem* ps = Make(c.loop, 1.0f, 10);
        ps->rateOverTime = 0;
        ps->bursts = {ParticleBurst{0.0f, 10, c.cycles, 0.1f}};
        world.Run(c.runFor, 0.05f);
        EXPECT_EQ(ps->particleCount(), c.expected);
        world.Destroy(ps->gameObject());
    }
}

TEST_F(ParticleSimulation, GravityPullsWorldSpaceParticlesDown) {
    ParticleSystem* ps = Make(true, 5, 10);
    ps->simulationSpace = SimulationSpace::World;
    ps->rateOverTime = 0;
    // No start speed and a point shape let the particle begin at rest at the object's origin, so
    // its height afterwards is the fall alone.
    ps->startSpeed = 0;
    ps->gravityModifier = 1;
    ps->shape = ParticleShape::Point;
    ps->Emit(1);
    // Velocity is updated before position, so fixed steps fall slightly further than the exact
    // 4.905: with steps of 0.01 s about 4.95, well within the tolerance of 0.2.
    world.Run(1.0f, 0.01f);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_NEAR(ps->particles()[0].position.y, -9.81f / 2, 0.2f);
}

TEST_F(ParticleSimulation, ColourAndSizeFollowTheirCurvesOverLife) {
    ParticleSystem* ps = Make(true, 5, 2);
    ps->rateOverTime = 0;
    ps->startSize = 2;
    ps->colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}};
    ps->sizeOverLifetime.keys = {{0, 1}, {1, 0}};
    ps->Emit(1);
    // One second is half of the 2 s lifetime, so each curve is read at its middle: green and alpha
    // go from 1 to 0 and stand at 0.5, and the size is 2 times 0.5.
    world.Run(1.0f, 0.05f);
    const auto& p = ps->particles()[0];
    Color c = ps->ParticleColor(p);
    EXPECT_NEAR(c.g, 0.5f, 0.05f);
    EXPECT_NEAR(c.a, 0.5f, 0.05f);
    EXPECT_NEAR(ps->ParticleSize(p), 1.0f, 0.1f);
}

TEST_F(ParticleSimulation, PlayAndStopReachChildSystems) {
    ParticleSystem* parent = Make(true, 5, 1);
    GameObject* child = world.CreateGameObject("Glow", &parent->transform());
    auto* inner = child->AddComponent<ParticleSystem>();
    // The child starts playing on its own when added, so it is stopped first; otherwise its
    // playing later would prove nothing about the parent's Play.
    inner->Stop(false);
    ASSERT_FALSE(inner->isPlaying());
    parent->Stop();
    parent->Play();
    EXPECT_TRUE(inner->isPlaying());
    parent->Stop();
    EXPECT_FALSE(inner->isPlaying());
}

// Every field of every particle, bit for bit: a float compared with == would let a colour's -0
// pass for +0.
bool SameParticles(const std::vector<ParticleSystem::Particle>& a, const std::vector<ParticleSystem::Particle>& b) {
    // The sizes must match before the bytes are compared, because memcmp reads a.size() elements
    // from both lists. Empty lists skip it, since their data pointer may be null. A field added to
    // Particle is compared too, with no change here.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// One call emitting many particles shares its turn, scale and cone among them and grows the list
// once; what comes out must be what as many calls of one give, from the same random numbers, and
// the cap holds either way.
TEST_F(ParticleSimulation, OneCallOfManyEmitsWhatAsManyCallsOfOneEmit) {
    for (ParticleShape shape : {ParticleShape::Cone, ParticleShape::Sphere, ParticleShape::Hemisphere, ParticleShape::Box, ParticleShape::Point})
        for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
            SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(shape) << " space " << static_cast<int>(space));
            std::vector<ParticleSystem::Particle> got[2];
            for (int way = 0; way < 2; ++way) {
                // Each way gets a new world, since the comparison holds only if both begin from
                // the same random numbers with no particles yet.
                World w(Options());
                GameObject* rig = w.CreateGameObject("Rig");
                // A parent that is moved, turned and scaled makes the emitter's transform matter,
                // so a difference in how the two ways apply it would show.
                rig->transform.SetPositionAndRotation({3, 4, -2}, Quat::Euler({20, 35, 0}));
                rig->transform.SetLocalScale({2, 2, 2});
                GameObject* go = w.CreateGameObject("Effect", &rig->transform);
                go->transform.SetLocalPosition({0, 1, 0});
                auto* ps = go->AddComponent<ParticleSystem>();
                ps->rateOverTime = 0;
                // The cap falls inside the second call of 50, which may add only 20. Emitting
                // singly reaches it at the 70th call, and the last 30 add nothing.
                ps->maxParticles = 70;
                ps->shape = shape;
                ps->shapeAngle = 33;
                ps->simulationSpace = space;
                // Ranges instead of constants make particles draw random numbers for several
                // fields, so a changed order of draws shows up as different particles.
                ps->startSpeed = MinMaxFloat(1, 4);
                ps->startSize = MinMaxFloat(0.2f, 0.9f);
                ps->startLifetime = MinMaxFloat(1, 3);
                ps->startRotation = MinMaxFloat(0, 360);
                ps->startColor = MinMaxColor(Color{1, 0, 0, 1}, Color{0, 0.5f, 1, 0.5f});
                if (way == 0) {
                    ps->Emit(50);
                    ps->Emit(50);
                } else {
                    for (int k = 0; k < 100; ++k) ps->Emit(1);
                }
                got[way] = ps->particles();
            }
            EXPECT_EQ(got[0].size(), 70u);
            EXPECT_TRUE(SameParticles(got[0], got[1]));
        }
}

// The motion of one frame, written out with Vec3 arithmetic: velocity pulled by gravity and slowed
// by drag, position moved by the new velocity, rotation turned; an expired particle's place taken
// by the last one. Nothing else of a particle changes.
std::vector<ParticleSystem::Particle> MovedOnce(std::vector<ParticleSystem::Particle> ps, float dt, float gravityModifier, float drag) {
    Vec3 gdt = Vec3{0, -9.81f * gravityModifier, 0} * dt;
    // Held at zero, because a drag times dt above 1 would otherwise turn the velocity round. With
    // drag 0.4 and a step of 1/30 s the factor is about 0.987.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    size_t n = ps.size();
    // The index advances only after a particle has moved. One copied into the place of an expired
    // one has not been aged yet, so the same index must be visited again.
    for (size_t i = 0; i < n;) {
        ParticleSystem::Particle& p = ps[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // With n = 5 and i = 2, n becomes 4 and particle 4 is copied into place 2. If the
            // expired one is itself the last, i equals the new n and there is nothing to copy.
            if (i != --n) p = ps[n];
            continue;
        }
        // Gravity first, then drag, then the position from the new velocity. The order and
        // grouping must stay, since regrouped float arithmetic can round differently and the
        // results are compared bit for bit.
        p.velocity = (p.velocity + gdt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    ps.resize(n);
    return ps;
}

TEST_F(ParticleSimulation, MotionIsVec3ArithmeticBitForBitAndLeavesColourSizeAndLifetimeAlone) {
    // Reds of -0, a denormal and infinity ride beside the velocity and must come through as they are.
    for (float red : {-0.0f, 1e-40f, INFINITY, 0.25f})
        for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
            SCOPED_TRACE(testing::Message() << "space " << static_cast<int>(space) << " red " << red);
            // The duration of 0.01 s is shorter than the first step and the system doesn't loop,
            // so the burst fires once and no later frame adds particles.
            ParticleSystem* ps = Make(false, 0.01f, 1);
            ps->simulationSpace = space;
            ps->rateOverTime = 0;
            ps->bursts = {ParticleBurst{0, 300, 1, 0.1f}};
            ps->startLifetime = MinMaxFloat(0.05f, 0.6f);  // most die along the way, in every order
            ps->startSpeed = MinMaxFloat(-3, 8);
            ps->startSize = MinMaxFloat(0.1f, 2);
            ps->angularVelocity = MinMaxFloat(-90, 90);
            ps->startColor = MinMaxColor(Color{red, 1, 0.5f, 1});
            ps->gravityModifier = 0.7f;
            ps->drag = 0.4f;
            ps->Simulate(1.0f / 60);  // the burst, moved once
            // All 300 must still be there: the shortest lifetime of 0.05 s is longer than this
            // first step.
            ASSERT_EQ(ps->particleCount(), 300);
            std::vector<ParticleSystem::Particle> expected = ps->particles();
            // Makes sure the sign of the red reached the particles at all; if it were lost on
            // emission, the -0 case would check nothing.
            ASSERT_EQ(std::signbit(expected[0].color.r), std::signbit(red));
            int frames = 0;
            while (!expected.empty() && frames < 60) {
                // Every three frames cover 1/15 s, so the longest lifetime of 0.6 s is over after
                // about 27 frames, well before the limit of 60. Two step lengths make sure dt is
                // taken anew each frame.
                float dt = frames % 3 == 0 ? 1.0f / 30 : 1.0f / 60;
                expected = MovedOnce(expected, dt, ps->gravityModifier, ps->drag);
                ps->Simulate(dt);
                ASSERT_TRUE(SameParticles(ps->particles(), expected)) << "frame " << frames;
                ++frames;
            }
            EXPECT_TRUE(expected.empty()) << "every particle died within the frames run";
            world.Destroy(ps->gameObject());
        }
}

}  // namespace
}  // namespace ct::test
