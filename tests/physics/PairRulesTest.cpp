// Which pairs the simulation examines: fast debris swept against the ground, still pairs kept only
// for the entry hooks somebody listens to, and kinematic parts left asleep by a terrain write.
#include "PhysicsFixture.h"

namespace ct::test {
namespace {

struct Entries : Component {
    int collisions = 0, triggers = 0;
    void OnCollisionEnter(const Collision&) override { ++collisions; }
    void OnTriggerEnter(Collider&) override { ++triggers; }
};

TEST_F(PhysicsTest, ThinPartsThrownHardIntoTheGroundStayAboveIt) {
    struct Case {
        const char* name;
        Vec3 size;
        Vec3 velocity;
    } cases[] = {
        {"wall panel flat, 30 m/s", {3, 0.2f, 2.5f}, {0, -30, 0}},
        {"wall panel flat, 80 m/s", {3, 0.2f, 2.5f}, {0, -80, 0}},
        {"roof tile edge on, 60 m/s", {0.15f, 1.2f, 1.2f}, {0, -60, 0}},
        {"fragment sliver, 40 m/s slanted", {0.6f, 0.05f, 0.6f}, {20, -40, 10}},
        {"beam, 150 m/s", {4, 0.3f, 0.3f}, {0, -150, 0}},
    };
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);
    std::vector<Rigidbody*> thrown;
    for (const Case& c : cases) {
        Rigidbody* rb = DynamicBox({12.0f + 9.0f * static_cast<float>(thrown.size()), 9, 20}, c.size);
        rb->velocity = c.velocity;
        thrown.push_back(rb);
    }
    Run(3);
    for (size_t i = 0; i < thrown.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Vec3 p = thrown[i]->transform().position();
        float ground = t->GetPosition().y + t->SampleHeight(p);
        EXPECT_GT(p.y, ground - 0.05f) << "passed through the ground to " << p.y;
        EXPECT_LT(p.y, ground + 3.0f) << "rests on it";
    }
}

TEST_F(PhysicsTest, StillPairsAreKeptForTheEntryHooksSomebodyListensTo) {
    Physics::SetGravity(*world, {});
    MakeTerrain(65, {64, 20, 64}, 0.25f);  // ground at 5
    // A kinematic rig with a solid sphere that listens, like the camera against its boundary.
    GameObject* wall = StaticBox({10, 9, 10}, {1, 4, 8}, "Wall");
    Rigidbody* rig = DynamicSphere({6, 9, 10}, 1, "Rig");
    rig->isKinematic = true;
    auto* rigHears = rig->gameObject()->AddComponent<Entries>();
    // A kinematic car with a trigger sphere that listens, driven along the ground.
    Rigidbody* car = DynamicBox({30, 5.5f, 30}, {1, 1, 2}, 1, "Car");
    car->isKinematic = true;
    auto* zone = car->gameObject()->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = 3;
    auto* carHears = car->gameObject()->AddComponent<Entries>();
    // A still trigger without a body that grows over a kinematic body, like a shock wave.
    GameObject* wave = world->CreateGameObject("Wave");
    wave->transform.SetPosition({50, 8, 50});
    auto* waveSphere = wave->AddComponent<SphereCollider>();
    waveSphere->isTrigger = true;
    waveSphere->radius = 0.5f;
    Rigidbody* player = DynamicBox({50, 8, 56}, {1, 1, 1}, 1, "Player");
    player->isKinematic = true;
    auto* playerHears = player->gameObject()->AddComponent<Entries>();
    world->Step(DT);

    for (int i = 0; i < 60; ++i) {
        rig->MovePosition({6 + 0.1f * static_cast<float>(i), 9, 10});
        car->MovePosition({30 + 0.1f * static_cast<float>(i), 5.5f, 30});
        wave->transform.SetLocalScale(Vec3{1, 1, 1} * (1 + 0.5f * static_cast<float>(i)));
        world->Step(DT);
    }
    (void)wall;
    EXPECT_EQ(rigHears->collisions, 1) << "a kinematic listener still meets a static wall";
    EXPECT_EQ(carHears->triggers, 0) << "a kinematic trigger does not report the ground it drives over";
    EXPECT_EQ(playerHears->triggers, 1) << "a growing still trigger reaches a kinematic body";
}

TEST_F(PhysicsTest, ATerrainWriteWakesFallingBodiesOnlyAndKinematicOnesSleepAgain) {
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);
    for (int i = 0; i < 6; ++i) {
        Rigidbody* part = DynamicBox({28.0f + static_cast<float>(i), 5.5f, 32}, {0.9f, 1, 0.9f}, 1, "Part");
        part->isKinematic = true;
    }
    Rigidbody* loose = DynamicBox({36, 6, 32}, {0.5f, 0.5f, 0.5f}, 1, "Loose");
    Run(4);
    auto& physics = world->GetService<PhysicsWorld>();
    EXPECT_EQ(physics.GetStats().awakeKinematic, 0);
    EXPECT_EQ(physics.GetStats().awakeDynamic, 0) << "the loose box came to rest";
    TerrainData* d = t->data();
    HeightGrid g = d->GetHeights(26, 26, 14, 14);
    for (float& v : g.values) v -= 0.05f;
    ASSERT_TRUE(d->SetHeights(26, 26, g));
    world->Step(DT);
    EXPECT_EQ(physics.GetStats().awakeKinematic, 0) << "kinematic parts do not fall, so they are not woken";
    EXPECT_EQ(physics.GetStats().awakeDynamic, 1);
    Run(4);
    EXPECT_LT(loose->transform().position().y, 5.3f) << "the loose box fell into the lowered ground";
    EXPECT_EQ(physics.GetStats().awakeDynamic, 0);
}

}  // namespace
}  // namespace ct::test
