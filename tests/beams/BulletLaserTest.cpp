// The once-per-object laser under real Bullet on a real terrain: one crater per object however
// long or far the ray rests on it, again after a change of object, explosions for any hit, the
// line it draws, and an empty layer mask that hits nothing.
#include "BeamsFixture.h"
#include "game/beams/BulletLaser.h"

namespace ct::test {
namespace {

class BulletLaserTest : public BeamsTest {
protected:
    void SetUp() override {
        BeamsTest::SetUp();
        explosion = MakeTemplate("Laser Blast");
    }
    BulletLaser* MakeLaser(Vec3 at, const std::function<void(BulletLaser*)>& tune = {}) {
        GameObject* go = DownwardEmitter("Bullet Laser", at);
        line = go->AddComponent<LineRenderer>();
        line->SetPositionCount(1);
        auto* b = go->AddComponent<BulletLaser>();
        b->hitMask = 1u << LAYER_DEFAULT;
        b->explosionPrefab = explosion;
        if (tune) tune(b);
        go->SetActive(true);
        return b;
    }
    // The sum of every height: each crater lowers it.
    float Volume() const {
        float v = 0;
        for (int j = 0; j < 65; ++j)
            for (int i = 0; i < 65; ++i) v += Height(i, j);
        return v;
    }

    Template explosion;
    LineRenderer* line = nullptr;
};

TEST_F(BulletLaserTest, DefaultsAndTheLineItIsGiven) {
    BulletLaser b;
    EXPECT_EQ(b.maxDistance, 100);
    EXPECT_EQ(b.hitMask.value, 0u) << "empty until the level author sets it";
    EXPECT_TRUE(b.alwaysOn);
    EXPECT_EQ(b.craterSize, 5);
    EXPECT_EQ(b.craterDepth, 0.02f);
    EXPECT_EQ(b.jangkauan, 5);
    MakeLaser({0, 15, 0});
    EXPECT_EQ(line->positionCount(), 2) << "a line with one point gets two on creation";
}

TEST_F(BulletLaserTest, HeldStillOrSweepingOverTheGroundItMakesOneCrater) {
    MakeGround();
    auto thud = Beep("thud", 0.3f);
    BulletLaser* laser = MakeLaser({20.5f, 15, 30.5f}, [&](BulletLaser* b) { b->groundHitSound = thud; });
    world->Step(DT);
    EXPECT_NEAR(Height(20, 30), 0.48f, 1e-5f);
    EXPECT_EQ(Scorch(20, 30), 0) << "no scorch from this laser";
    float afterOne = Volume();
    EXPECT_EQ(Count("Laser Blast"), 1);
    EXPECT_EQ(Count("OneShotAudio"), 1);
    auto* src = world->Find("OneShotAudio")->GetComponent<AudioSource>();
    EXPECT_EQ(src->volume, 1);
    EXPECT_EQ(src->spatialBlend, 1);
    EXPECT_EQ(src->minDistance, AudioSource().minDistance);
    EXPECT_EQ(src->maxDistance, AudioSource().maxDistance);
    Run(0.5f);
    // Sweeping across: the ground is one object.
    for (int i = 0; i < 30; ++i) {
        laser->transform().SetPosition({20.5f + 0.5f * static_cast<float>(i), 15, 30.5f});
        world->Step(DT);
    }
    EXPECT_EQ(Volume(), afterOne);
    EXPECT_EQ(Count("Laser Blast"), 1);
    EXPECT_LT(Vec3::Distance(line->GetPosition(0), laser->transform().position()), 1e-4f);
    EXPECT_NEAR(line->GetPosition(1).y, 5, 0.01f) << "the line ends on the ground";
}

TEST_F(BulletLaserTest, EachChangeOfObjectTriggersAgain) {
    MakeGround();
    // A crate (untagged) to one side: ground, crate, ground, sky, ground.
    GameObject* crate = Box("Crate", {40.5f, 6, 30.5f}, {2, 2, 2});
    BulletLaser* laser = MakeLaser({20.5f, 15, 30.5f});
    struct Step {
        Vec3 at;
        int craters, blasts;  // totals after the frame
    };
    const Step steps[] = {
        {{20.5f, 15, 30.5f}, 1, 1},  // ground
        {{20.5f, 15, 31.5f}, 1, 1},  // still the ground
        {{40.5f, 15, 30.5f}, 1, 2},  // the crate: an explosion only
        {{40.6f, 15, 30.5f}, 1, 2},  // still the crate
        {{10.5f, 15, 10.5f}, 2, 3},  // the ground again
        {{10.5f, 15, -300}, 2, 3},   // off the map: nothing, and the ground is forgotten
        {{10.5f, 15, 10.5f}, 3, 4},  // the same spot: a new hit
    };
    float volume = Volume();
    int craters = 0;
    for (const Step& s : steps) {
        laser->transform().SetPosition(s.at);
        world->Step(DT);
        float v = Volume();
        if (v < volume - 1e-4f) ++craters;
        volume = v;
        EXPECT_EQ(craters, s.craters) << s.at.x << ", " << s.at.z;
        EXPECT_EQ(Count("Laser Blast"), s.blasts) << s.at.x << ", " << s.at.z;
    }
    (void)crate;
}

TEST_F(BulletLaserTest, ExplosionsLastTwoSeconds) {
    MakeGround();
    MakeLaser({20.5f, 15, 30.5f});
    world->Step(DT);
    Ref<GameObject> fx = world->Find("Laser Blast");
    ASSERT_TRUE(fx);
    double spawned = world->time.time;
    ASSERT_TRUE(RunUntil([&] { return !fx; }, 3));
    EXPECT_NEAR(world->time.time - spawned, 2, 2 * DT);
}

TEST_F(BulletLaserTest, AnEmptyMaskDrawsTheFullLineAndNeverHits) {
    MakeGround();
    BulletLaser* laser = MakeLaser({20.5f, 15, 30.5f}, [](BulletLaser* b) {
        b->hitMask = LayerMask();
        b->maxDistance = 40;
    });
    Run(0.3f);
    EXPECT_EQ(Height(20, 30), 0.5f);
    EXPECT_EQ(Count("Laser Blast"), 0);
    EXPECT_LT(Vec3::Distance(line->GetPosition(1), {20.5f, -25, 30.5f}), 1e-3f) << "40 units straight down";
    (void)laser;
}

TEST_F(BulletLaserTest, OnlyFiresByItselfWhenAlwaysOn) {
    MakeGround();
    BulletLaser* laser = MakeLaser({20.5f, 15, 30.5f}, [](BulletLaser* b) { b->alwaysOn = false; });
    Run(0.2f);
    EXPECT_EQ(Height(20, 30), 0.5f);
    laser->FireLaser();
    EXPECT_NEAR(Height(20, 30), 0.48f, 1e-5f);
}

TEST_F(BulletLaserTest, LayerMasksReadFromScenesByNumberOrByName) {
    GameObject* go = world->CreateGameObject("Emitter");
    go->AddComponent<LineRenderer>();
    auto* b = go->AddComponent<BulletLaser>();
    SetField(b, "hitMask", Json::array({"Default", "Water", 8}));
    EXPECT_EQ(b->hitMask.value, (1u << 0) | (1u << 4) | (1u << 8));
    SetField(b, "hitMask", 6);
    EXPECT_EQ(b->hitMask.value, 6u);
    EXPECT_EQ(GetField(b, "hitMask"), Json(6));
    EXPECT_THROW(SetField(b, "hitMask", Json::array({"Nowhere"})), LoadError);
    EXPECT_THROW(SetField(b, "hitMask", -1), LoadError);
    EXPECT_EQ(b->hitMask.value, 6u);
}

}  // namespace
}  // namespace ct::test
