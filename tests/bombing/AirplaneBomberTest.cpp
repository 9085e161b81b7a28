// The bomber's flight, timed frame by frame: approach from 80 to 120 units, the hover, the
// nose-down release at the drop point, the departure and its removal; and the engine sound.
#include "BombingFixture.h"

namespace ct::test {
namespace {

// Flies an AirplaneBomber through a world stepped in frames of DT and compares its positions and
// the elapsed world time with the expected speed, hover and drop height. SpawnPlane hands over the
// munition list, the index and then the target, which starts the flight. RunUntil then waits for
// events: Released looks for an object named "Bomb", and a Ref to the plane's object turns false
// once the plane has removed itself.
class AirplaneBomberTest : public BombingTest {
protected:
    AirplaneBomber* SpawnPlane(Vec3 markerPos, std::vector<Template> bombs) {
        GameObject* go = world->CreateGameObject("Plane");
        // This offset does not decide the approach: for a marker at (12, 3, -30) it lies about 12
        // units from the drop point, yet the plane stands 80 to 120 units out once SetTarget has
        // run.
        go->transform.SetPosition(markerPos + Vec3(-10, 10, 0));
        auto* b = go->AddComponent<AirplaneBomber>();
        b->bombPrefabs = std::move(bombs);
        b->SelectBomb(0);
        b->SetTarget(markerPos);
        return b;
    }
    // Relies on templates not being listed among the world's objects; otherwise "Bomb" would be
    // found before the release.
    GameObject* Released() {
        for (GameObject* go : world->AllGameObjects())
            if (go->name == "Bomb") return go;
        return nullptr;
    }
};

TEST_F(AirplaneBomberTest, FliesInHoversReleasesNoseDownAndLeaves) {
    Template bomb = MakeTemplate("Bomb");
    for (uint64_t seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        world->random.Seed(seed);
        Vec3 marker{12, 3, -30};
        AirplaneBomber* plane = SpawnPlane(marker, {bomb});
        Ref<GameObject> planeObject = plane->gameObject();
        // x and z come from the marker and the height is a fixed 20, so the marker's own height of
        // 3 has no effect.
        Vec3 dropPoint{12, 20, -30};
        ASSERT_EQ(plane->dropPoint(), dropPoint);
        Vec3 start = planeObject->transform.position();
        float startDistance = Vec3::Distance(start, dropPoint);
        EXPECT_GE(startDistance, 80 - 1e-3);
        EXPECT_LE(startDistance, 120 + 1e-3);
        EXPECT_NEAR(start.y, 20, 1e-4);
        EXPECT_LT(Vec3::Angle(planeObject->transform.forward(), dropPoint - start), 0.1f);

        double t0 = world->time.time;
        ASSERT_TRUE(RunUntil([&] { return Vec3::Distance(planeObject->transform.position(), dropPoint) < 2; }, 10));
        double arrival = world->time.time - t0;
        // Arrival means being within 2 units, so at 30 units per second a start at 80 takes 78 /
        // 30 = 2.6 s and one at 120 takes 118 / 30 = 3.93 s. Two frames of slack absorb the
        // rounding to whole frames.
        EXPECT_NEAR(arrival, (startDistance - 2) / 30, 2 * DT);
        EXPECT_GE(arrival, 2.6 - 2 * DT);
        EXPECT_LE(arrival, 3.94 + 2 * DT);

        // Hovering: still, and nothing released until 0.5 s have passed.
        Vec3 hover = planeObject->transform.position();
        Run(0.45f);
        EXPECT_EQ(planeObject->transform.position(), hover);
        EXPECT_EQ(Released(), nullptr);
        ASSERT_TRUE(RunUntil([&] { return Released() != nullptr; }, 0.2f));
        double release = world->time.time - t0;
        EXPECT_NEAR(release - arrival, 0.5, 2 * DT);
        GameObject* munition = Released();
        // The munition appears exactly on the drop point, although the plane halted just short of
        // it.
        EXPECT_EQ(munition->transform.position(), dropPoint);
        EXPECT_LT(Vec3::Angle(munition->transform.forward(), Vec3::Down()), 0.01f);

        // Departure: the plane goes once more than 60 units from the drop point, no sooner than
        // 2 s at 30 units per second.
        ASSERT_TRUE(RunUntil([&] { return !planeObject; }, 20));
        EXPECT_GE(world->time.time - t0 - release, 2 - 2 * DT);
        // A munition left over would make Released succeed during the next seed's hover.
        world->Destroy(munition);
        world->Step(DT);
    }
}

TEST_F(AirplaneBomberTest, DropPointIsAtFlyingHeightEvenUnderAHill) {
    Template bomb = MakeTemplate("Bomb");
    SpawnPlane({0, 35, 5}, {bomb});
    ASSERT_TRUE(RunUntil([&] { return Released() != nullptr; }, 6));
    EXPECT_EQ(Released()->transform.position(), Vec3(0, 20, 5));
}

TEST_F(AirplaneBomberTest, BadIndexOrNoMunitionReleasesNothingButThePlaneStillLeaves) {
    Template bomb = MakeTemplate("Bomb");
    AirplaneBomber* plane = SpawnPlane({5, 0, 5}, {bomb});
    plane->SelectBomb(3);
    plane->SelectBomb(-1);
    EXPECT_TRUE(world->log.Contains("Index bom di luar range: 3", LogLevel::Warning));
    EXPECT_TRUE(world->log.Contains("Index bom di luar range: -1", LogLevel::Warning));
    EXPECT_EQ(plane->selectedBombIndex, 0);

    // The target is already set, so the flight goes on and finds an empty list at the moment of
    // release.
    plane->bombPrefabs.clear();
    world->log.Clear();
    plane->SelectBomb(5);  // no list at all: silently ignored
    EXPECT_TRUE(world->log.Entries().empty());
    Ref<GameObject> planeObject = plane->gameObject();
    ASSERT_TRUE(RunUntil([&] { return !planeObject; }, 20));
    EXPECT_EQ(Released(), nullptr);
}

TEST_F(AirplaneBomberTest, EngineSoundIsTwoDimensionalLoopsAndEndsWithThePlane) {
    Template bomb = MakeTemplate("Bomb");
    GameObject* go = world->CreateGameObject("Plane");
    auto* plane = go->AddComponent<AirplaneBomber>();
    plane->bombPrefabs = {bomb};
    plane->airplaneSound = Beep("engine", 0.5f);
    plane->SetTarget({30, 0, 30});
    plane->SetTarget({30, 0, 30});  // a second target does not add a second engine
    auto sources = go->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 1u);
    AudioSource* engine = sources[0];
    EXPECT_EQ(engine->clip, plane->airplaneSound);
    EXPECT_TRUE(engine->loop);
    EXPECT_FLOAT_EQ(engine->volume, 0.8f);
    EXPECT_EQ(engine->spatialBlend, 0);
    // Four clip lengths, yet less than the 2.6 s of the shortest approach, so the plane and the
    // engine pointer still exist.
    Run(2);
    EXPECT_TRUE(engine->isPlaying());  // well past the clip's own length

    Ref<GameObject> planeObject = go;
    ASSERT_TRUE(RunUntil([&] { return !planeObject; }, 20));
    // The engine pointer cannot be used once its object is gone, so the world is searched for a
    // source still sounding.
    for (AudioSource* s : world->FindObjectsOfType<AudioSource>(true)) EXPECT_FALSE(s->isPlaying());
}

TEST_F(AirplaneBomberTest, WithoutATargetThePlaneStaysIdle) {
    GameObject* go = world->CreateGameObject("Plane");
    go->transform.SetPosition({1, 2, 3});
    go->AddComponent<AirplaneBomber>()->bombPrefabs = {MakeTemplate("Bomb")};
    Run(3);
    EXPECT_EQ(go->transform.position(), Vec3(1, 2, 3));
    EXPECT_EQ(Released(), nullptr);
}

}  // namespace
}  // namespace ct::test
