// The continuous destroying laser under real Bullet on a real terrain: a crater that deepens every
// frame, the scorch, the structure blast, the sounds and the short-lived explosion copies, and the
// hits it passes over.
#include "BeamsFixture.h"
#include "game/beams/EGA_Laser.h"
#include "game/beams/LaserDestroyer.h"
#include "game/world/MeshDeformer.h"
#include "platform/mesh.h"

namespace ct::test {
namespace {

class LaserDestroyerTest : public BeamsTest {
protected:
    void SetUp() override {
        BeamsTest::SetUp();
        explosion = MakeTemplate("Laser Flash");
    }
    // A beam 10 units above the ground point (x, z), pointing down, with a line and an EGA_Laser.
    LaserDestroyer* MakeLaser(float x, float z, const std::function<void(LaserDestroyer*)>& tune = {}, bool withBeam = true) {
        GameObject* go = DownwardEmitter("Laser", {x, 15, z});
        go->AddComponent<LineRenderer>();
        if (withBeam) go->AddComponent<EGA_Laser>();
        auto* d = go->AddComponent<LaserDestroyer>();
        d->explosionPrefab = explosion;
        if (tune) tune(d);
        go->SetActive(true);
        return d;
    }
    // A wall part tagged "Collapsable" with a mesh that can be dented, on a kinematic body when
    // asked.
    GameObject* Part(const std::string& name, Vec3 at, bool body) {
        GameObject* go = world->CreateGameObject(name);
        go->SetActive(false);
        go->SetTag("Collapsable");
        go->transform.SetPosition(at);
        go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
        go->AddComponent<MeshRenderer>();
        go->AddComponent<MeshCollider>()->convex = body;
        go->AddComponent<MeshDeformer>();
        if (body) {
            auto* rb = go->AddComponent<Rigidbody>();
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        go->SetActive(true);
        return go;
    }

    Template explosion;
};

TEST_F(LaserDestroyerTest, DefaultsAreTheLevelAuthorsStartingPoint) {
    LaserDestroyer d;
    EXPECT_EQ(d.craterSize, 5);
    EXPECT_EQ(d.craterDepth, 0.02f);
    EXPECT_EQ(d.meshDeformRadius, 5);
    EXPECT_EQ(d.meshDeformDepth, 0.5f);
    EXPECT_EQ(d.explosionForce, 100);
    EXPECT_EQ(d.explosionRadius, 10);
    EXPECT_EQ(d.upwardsModifier, 3);
    EXPECT_EQ(d.jangkauan, 5);
    EGA_Laser e;
    EXPECT_EQ(e.MaxLength, 50);
    EXPECT_EQ(e.raycastInterval, 2);
    EXPECT_EQ(e.HitOffset, 0);
}

TEST_F(LaserDestroyerTest, HeldOnTheGroundItDeepensItsCraterEveryFrameUntilTheBottom) {
    MakeGround();
    MakeLaser(32.5f, 40.5f);
    float previous = Height(32, 40);
    ASSERT_FLOAT_EQ(previous, 0.5f);
    int frames = 0;
    while (Height(32, 40) > 0 && frames < 40) {
        world->Step(DT);
        ++frames;
        EXPECT_NEAR(Height(32, 40), std::max(0.0f, previous - 0.02f), 1e-5f) << "frame " << frames;
        previous = Height(32, 40);
    }
    EXPECT_EQ(frames, 25) << "0.5 down to 0 in steps of 0.02";
    world->Step(DT);
    EXPECT_EQ(Height(32, 40), 0) << "the heights stop at 0";
    EXPECT_GT(Scorch(32, 40), 0.9f);
    EXPECT_GT(Height(32, 47), 0.49f) << "outside the crater's radius of 5";
}

TEST_F(LaserDestroyerTest, EachGroundHitSoundsAndSpawnsAnExplosionThatLastsAFrame) {
    MakeGround();
    auto sizzle = Beep("sizzle", 0.2f);
    LaserDestroyer* laser = MakeLaser(32.5f, 40.5f, [&](LaserDestroyer* d) { d->groundHitSound = sizzle; });
    world->Step(DT);
    EXPECT_EQ(Count("Laser Flash"), 1);
    ASSERT_EQ(Count("OneShotAudio"), 1);
    Ref<GameObject> shot = world->Find("OneShotAudio");
    auto* src = shot->GetComponent<AudioSource>();
    ASSERT_EQ(src->voices().size(), 1u);
    EXPECT_EQ(src->voices()[0].clip, sizzle);
    EXPECT_EQ(src->volume * src->voices()[0].volumeScale, 2);
    EXPECT_EQ(src->spatialBlend, 1);
    EXPECT_EQ(src->minDistance, 1);
    EXPECT_EQ(src->maxDistance, 50);
    EXPECT_LT(Vec3::Distance(shot->transform.position(), {32.5f, 5, 40.5f}), 0.1f);
    GameObject* fx = world->Find("Laser Flash");
    EXPECT_EQ(fx->transform.rotation(), Quat::Identity());
    world->Step(DT);
    EXPECT_EQ(Count("Laser Flash"), 1) << "the last frame's copy is gone, this frame's is new";
    EXPECT_EQ(src->playingVoiceCount(), 2) << "one more sound per frame, on the same object";
    Run(0.5f);
    EXPECT_EQ(Count("OneShotAudio"), 1);
    EXPECT_LE(src->playingVoiceCount(), 13) << "each voice ends after the clip's 0.2 s";
    EXPECT_GE(src->playingVoiceCount(), 11);
    // The laser goes: what it started plays to its end, then the sound object goes too.
    world->Destroy(laser->gameObject());
    world->Step(DT);
    EXPECT_TRUE(shot);
    Run(0.25f);
    EXPECT_FALSE(shot);
}

TEST_F(LaserDestroyerTest, APartLyingInTheBeamIsRemovedTenSecondsAfterItWasFirstCaughtWithOneRemovalPending) {
    MakeGround();
    // A loose block on the ground under the beam: set free, it stays in the ray frame after frame.
    Ref<GameObject> block = Part("Block", {32.5f, 5.5f, 40.5f}, true);
    MakeLaser(32.5f, 40.5f, [](LaserDestroyer* d) {
        d->explosionPrefab = {};
        d->explosionForce = 1;
    });
    world->Step(DT);
    double caught = world->time.time;
    size_t pending = world->pendingRemovalCount();
    EXPECT_GE(pending, 1u);
    Run(5);
    ASSERT_TRUE(block);
    EXPECT_EQ(world->pendingRemovalCount(), pending) << "asked again every frame, the first removal stands alone";
    ASSERT_TRUE(RunUntil([&] { return !block; }, 6));
    EXPECT_NEAR(world->time.time - caught, 10, 2 * DT);
}

TEST_F(LaserDestroyerTest, AnUntaggedHitDoesNothingAtAll) {
    MakeGround();
    Box("Crate", {32.5f, 6, 40.5f}, {2, 2, 2});
    auto sizzle = Beep("sizzle", 0.2f);
    MakeLaser(32.5f, 40.5f, [&](LaserDestroyer* d) {
        d->groundHitSound = sizzle;
        d->collapsableHitSound = sizzle;
    });
    Run(0.2f);
    EXPECT_EQ(Height(32, 40), 0.5f);
    EXPECT_EQ(Count("Laser Flash"), 0);
    EXPECT_EQ(Count("OneShotAudio"), 0);
}

TEST_F(LaserDestroyerTest, WithoutABeamRendererItDoesNothing) {
    MakeGround();
    MakeLaser(32.5f, 40.5f, {}, /*withBeam=*/false);
    Run(0.2f);
    EXPECT_EQ(Height(32, 40), 0.5f);
    EXPECT_EQ(Count("Laser Flash"), 0);
}

TEST_F(LaserDestroyerTest, AStructureHitLoosensThePartsAroundAndRemovesThemTenSecondsAfterTheFirstCatch) {
    MakeGround();
    // Two walls under the beam, side by side: one on a body, one without.
    Ref<GameObject> loose = Part("Loose Wall", {32.5f, 7, 40.5f}, true);
    Ref<GameObject> fixed = Part("Fixed Wall", {34.5f, 7, 40.5f}, false);
    std::vector<Vec3> before = fixed->GetComponent<MeshFilter>()->mesh()->vertices;
    auto crumble = Beep("crumble", 0.2f);
    MakeLaser(32.5f, 40.5f, [&](LaserDestroyer* d) {
        d->collapsableHitSound = crumble;
        d->meshDeformRadius = 3;
    });
    world->Step(DT);
    double caught = world->time.time;
    auto* rb = loose->GetComponent<Rigidbody>();
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_TRUE(rb->useGravity);
    EXPECT_EQ(Count("OneShotAudio"), 1);
    EXPECT_EQ(Count("Laser Flash"), 1);
    EXPECT_NE(fixed->GetComponent<MeshFilter>()->mesh()->vertices, before) << "dented";
    // The loose wall falls away; the beam goes on hitting whatever is left in its way.
    ASSERT_TRUE(RunUntil([&] { return !loose; }, 12));
    EXPECT_NEAR(world->time.time - caught, 10, 2 * DT);
    EXPECT_TRUE(fixed) << "a part without a body is only dented and stays";
}

}  // namespace
}  // namespace ct::test
