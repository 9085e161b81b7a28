// The beam renderer under real Bullet: how often the beam is updated, its two points, the
// texture scales that follow its length, the hit effect and the particles it starts and stops,
// and switching the beam off.
#include "BeamsFixture.h"
#include "game/beams/EGA_Laser.h"

namespace ct::test {
namespace {

class EGA_LaserTest : public BeamsTest {
protected:
    // A beam at `at` looking along +X, with a line and a looping spark system of its own, and a
    // hit effect (outside the beam object) with two particle systems of its own.
    EGA_Laser* MakeBeam(Vec3 at, const std::function<void(EGA_Laser*)>& tune = {}) {
        GameObject* hit = world->CreateGameObject("Hit Effect");
        hitSystems.push_back(AddSystem(hit));
        hitSystems.push_back(AddSystem(world->CreateGameObject("Hit Glow", &hit->transform)));
        hitEffect = hit;
        GameObject* go = world->CreateGameObject("Beam");
        go->SetActive(false);
        go->transform.SetPositionAndRotation(at, Quat::Euler(0, 90, 0));
        line = go->AddComponent<LineRenderer>();
        line->SetEnabled(false);
        beamSystem = AddSystem(go);
        auto* beam = go->AddComponent<EGA_Laser>();
        beam->HitEffect = hit;
        if (tune) tune(beam);
        go->SetActive(true);
        return beam;
    }
    static ParticleSystem* AddSystem(GameObject* go) {
        auto* p = go->AddComponent<ParticleSystem>();
        p->playOnAwake = false;
        return p;
    }

    LineRenderer* line = nullptr;
    ParticleSystem* beamSystem = nullptr;
    std::vector<ParticleSystem*> hitSystems;
    Ref<GameObject> hitEffect;
};

TEST_F(EGA_LaserTest, TheBeamIsUpdatedOnEveryIntervalthFrame) {
    struct Case {
        int interval;
        std::vector<int> updatedFrames;  // of the first nine
    };
    const Case cases[] = {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {2, {2, 4, 6, 8}}, {3, {3, 6, 9}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("raycastInterval " + std::to_string(c.interval));
        SetUp();
        EGA_Laser* beam = MakeBeam({0, 5, 0}, [&](EGA_Laser* b) { b->raycastInterval = c.interval; });
        // The beam moves one unit each frame; point 0 tells on which frame it was last updated.
        int last = 0;
        for (int frame = 1; frame <= 9; ++frame) {
            beam->transform().SetPosition({static_cast<float>(frame), 5, 0});
            world->Step(DT);
            bool updated = std::find(c.updatedFrames.begin(), c.updatedFrames.end(), frame) != c.updatedFrames.end();
            if (updated) last = frame;
            EXPECT_EQ(line->enabled(), last > 0) << "frame " << frame << ": the line shows from the first update on";
            if (last > 0) {
                EXPECT_EQ(line->GetPosition(0).x, static_cast<float>(last)) << "frame " << frame;
            }
        }
        TearDown();
        hitSystems.clear();
    }
}

TEST_F(EGA_LaserTest, TextureScalesFollowTheBeamsLength) {
    struct Case {
        const char* name;
        float wallAt;  // x of the wall's face; 0 for no wall
        float mainLength, noiseLength;
        Vec2 mainScale, noiseScale;
    };
    const Case cases[] = {
        {"wall 20 away", 20, 1, 0.5f, {20, 1}, {10, 1}},
        {"wall 20 away, dense texture", 20, 3, 2, {60, 1}, {40, 1}},
        {"nothing in the way: MaxLength", 0, 1, 0.5f, {50, 1}, {25, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.wallAt > 0) Box("Wall", {c.wallAt + 0.5f, 5, 0}, {1, 20, 20});
        EGA_Laser* beam = MakeBeam({0, 5, 0}, [&](EGA_Laser* b) {
            b->raycastInterval = 1;
            b->MainTextureLength = c.mainLength;
            b->NoiseTextureLength = c.noiseLength;
        });
        world->Step(DT);
        std::shared_ptr<Material> m = line->material();
        EXPECT_EQ(m, beam->GetComponent<LineRenderer>()->material()) << "the line's own copy";
        Vec2 ms = m->GetTextureScale("_MainTex"), ns = m->GetTextureScale("_Noise");
        EXPECT_NEAR(ms.x, c.mainScale.x, 1e-3f);
        EXPECT_EQ(ms.y, c.mainScale.y);
        EXPECT_NEAR(ns.x, c.noiseScale.x, 1e-3f);
        EXPECT_EQ(ns.y, c.noiseScale.y);
        TearDown();
        hitSystems.clear();
    }
}

TEST_F(EGA_LaserTest, AHitPutsTheEffectOnTheSurfaceAndStartsEveryParticleSystem) {
    Box("Wall", {20.5f, 5, 0}, {1, 20, 20});
    MakeBeam({0, 5, 0}, [](EGA_Laser* b) {
        b->raycastInterval = 1;
        b->HitOffset = 0.1f;
    });
    hitEffect->transform.SetRotation(Quat::Euler(10, 20, 30));
    world->Step(DT);
    EXPECT_LT(Vec3::Distance(line->GetPosition(0), {0, 5, 0}), 1e-4f);
    EXPECT_LT(Vec3::Distance(line->GetPosition(1), {20, 5, 0}), 1e-3f);
    // Lifted 0.1 off the wall along its normal, towards the beam; turned back to no rotation.
    EXPECT_LT(Vec3::Distance(hitEffect->transform.position(), {19.9f, 5, 0}), 1e-3f);
    EXPECT_EQ(hitEffect->transform.rotation(), Quat::Identity());
    EXPECT_TRUE(beamSystem->isPlaying());
    for (ParticleSystem* p : hitSystems) EXPECT_TRUE(p->isPlaying());
}

TEST_F(EGA_LaserTest, ABeamHittingNothingEndsAtMaxLengthWithTheHitParticlesStopped) {
    GameObject* wall = Box("Wall", {20.5f, 5, 0}, {1, 20, 20});
    MakeBeam({0, 5, 0}, [](EGA_Laser* b) {
        b->raycastInterval = 1;
        b->MaxLength = 30;
    });
    world->Step(DT);
    ASSERT_TRUE(hitSystems[0]->isPlaying());
    world->Destroy(wall);
    world->Step(DT);  // the wall goes at the end of this frame
    Quat turned = Quat::Euler(0, 45, 0);
    hitEffect->transform.SetRotation(turned);
    world->Step(DT);
    EXPECT_LT(Vec3::Distance(line->GetPosition(1), {30, 5, 0}), 1e-3f);
    EXPECT_LT(Vec3::Distance(hitEffect->transform.position(), {30, 5, 0}), 1e-3f);
    EXPECT_LT(Quat::Angle(hitEffect->transform.rotation(), turned), 0.01f) << "its rotation is left alone";
    for (ParticleSystem* p : hitSystems) EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(beamSystem->isPlaying()) << "the beam's own particles keep running";
}

TEST_F(EGA_LaserTest, AfterDisableLaserTheBeamComesBackAtTheNextUpdate) {
    Box("Wall", {20.5f, 5, 0}, {1, 20, 20});
    EGA_Laser* beam = MakeBeam({0, 5, 0});  // the default interval: every second frame
    world->Step(DT);
    world->Step(DT);
    ASSERT_TRUE(line->enabled());
    beam->DisableLaser();
    EXPECT_FALSE(line->enabled());
    EXPECT_FALSE(beamSystem->isPlaying());
    for (ParticleSystem* p : hitSystems) EXPECT_FALSE(p->isPlaying());
    world->Step(DT);
    EXPECT_FALSE(line->enabled()) << "frame 3 is no update";
    world->Step(DT);
    EXPECT_TRUE(line->enabled());
    EXPECT_TRUE(beamSystem->isPlaying());
    EXPECT_TRUE(hitSystems[0]->isPlaying());
}

TEST_F(EGA_LaserTest, WithoutALineNothingHappens) {
    GameObject* go = world->CreateGameObject("Bare");
    auto* beam = go->AddComponent<EGA_Laser>();
    beam->raycastInterval = 1;
    world->Step(DT);
    beam->DisableLaser();
    world->Step(DT);
    EXPECT_FALSE(world->log.Contains("", LogLevel::Error));
}

}  // namespace
}  // namespace ct::test
