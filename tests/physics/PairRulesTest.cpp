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

// One-triangle fragments (a flat hull the physics thickens a little) that start with a corner under
// the ground, land flat or tumble onto it come to rest on it, not under it. (One whose middle
// starts under the surface may stay under it: fragments are made above the ground.)
TEST_F(PhysicsTest, FlatFragmentsUnderOrOntoTheGroundEndAboveIt) {
    struct Case {
        const char* name;
        float height;  // of the centre above the ground
        Vec3 tilt, spin, velocity;
    } cases[] = {
        {"tilted, corner under the surface, pushed away", 0.02f, {12, 30, 8}, {0, 0, 0}, {-1.5f, 1, 1.5f}},
        {"flat, dropped from 8 m", 8, {0, 0, 0}, {}, {}},
        {"tumbling, thrown down from 3 m", 3, {40, 10, 70}, {6, 2, -5}, {1, -6, 0.5f}},
    };
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);  // ground at 5
    auto tri = std::make_shared<Mesh>();
    tri->vertices = {{-0.9f, 0, -0.5f}, {0.8f, 0, -0.6f}, {0.1f, 0, 1.0f}};
    tri->triangles = {0, 1, 2};
    std::vector<Rigidbody*> frags;
    for (const Case& c : cases) {
        GameObject* go = world->CreateGameObject("Fragment");
        go->transform.SetPositionAndRotation({10.0f + 9.0f * static_cast<float>(frags.size()), 5 + c.height, 20},
                                             Quat::Euler(c.tilt.x, c.tilt.y, c.tilt.z));
        auto* mc = go->AddComponent<MeshCollider>();
        mc->SetConvex(true);
        mc->SetSharedMesh(tri);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = 0.1f;
        rb->drag = rb->angularDrag = 0.5f;
        rb->velocity = c.velocity;
        rb->angularVelocity = c.spin;
        frags.push_back(rb);
    }
    Run(4);
    for (size_t i = 0; i < frags.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Vec3 p = frags[i]->transform().position();
        float ground = t->GetPosition().y + t->SampleHeight(p);
        EXPECT_GT(p.y, ground) << "under the ground at " << p.y;
        EXPECT_LT(p.y, ground + 1.2f) << "rests on it";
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
    // A kinematic car with a trigger sphere that listens, driven along the ground, and one that
    // does not listen (its pairs are left out).
    Rigidbody* car = DynamicBox({30, 5.5f, 30}, {1, 1, 2}, 1, "Car");
    car->isKinematic = true;
    auto* zone = car->gameObject()->AddComponent<SphereCollider>();
    zone->isTrigger = true;
    zone->radius = 3;
    auto* carHears = car->gameObject()->AddComponent<Entries>();
    Rigidbody* quiet = DynamicBox({30, 30, 40}, {1, 1, 2}, 1, "Quiet car");
    quiet->isKinematic = true;
    auto* quietZone = quiet->gameObject()->AddComponent<SphereCollider>();
    quietZone->isTrigger = true;
    quietZone->radius = 3;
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
        quiet->MovePosition({30 + 0.1f * static_cast<float>(i), 30, 40});
        wave->transform.SetLocalScale(Vec3{1, 1, 1} * (1 + 0.5f * static_cast<float>(i)));
        world->Step(DT);
    }
    (void)wall;
    // The quiet car driven into the ground adds no pair to look at.
    int pairs = world->GetService<PhysicsWorld>().counts().examinedPairs;
    for (int i = 0; i < 10; ++i) {
        quiet->MovePosition({36, 5.5f - 0.2f * static_cast<float>(i), 40});
        world->Step(DT);
    }
    EXPECT_EQ(world->GetService<PhysicsWorld>().counts().examinedPairs, pairs);
    EXPECT_EQ(rigHears->collisions, 1) << "a kinematic listener still meets a static wall";
    EXPECT_EQ(carHears->triggers, 1) << "a kinematic trigger that listens meets the ground once";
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
    EXPECT_EQ(physics.counts().awakeKinematic, 0);
    EXPECT_EQ(physics.counts().awakeBodies, 0) << "the loose box came to rest";
    TerrainData* d = t->data();
    HeightGrid g = d->GetHeights(26, 26, 14, 14);
    for (float& v : g.values) v -= 0.05f;
    ASSERT_TRUE(d->SetHeights(26, 26, g));
    world->Step(DT);
    EXPECT_EQ(physics.counts().awakeKinematic, 0) << "kinematic parts do not fall, so they are not woken";
    EXPECT_EQ(physics.counts().awakeBodies, 1);
    Run(4);
    EXPECT_LT(loose->transform().position().y, 5.3f) << "the loose box fell into the lowered ground";
    EXPECT_EQ(physics.counts().awakeBodies, 0);
}

// Trigger spheres across the ground meet it once on entry, however they move or grow, and again
// only after they have left it; one wholly under the surface does not touch it (the ground is its
// surface). Terrain 64 × 64 m, flat at 5 m with an 8 m wide, 1.5 m deep pit round (40, 40).
TEST_F(PhysicsTest, TriggerSpheresMeetTheGroundOncePerEntry) {
    struct Case {
        const char* name;
        std::function<void(GameObject*, int)> move;  // frame 0..99
        int entries;
    } cases[] = {
        {"growing from the ground, like a shock wave",
         [](GameObject* g, int i) { g->transform.SetLocalScale(Vec3{1, 1, 1} * (0.01f + 0.8f * static_cast<float>(i))); }, 1},
        {"growing from 6 m above the ground", [](GameObject* g, int i) {
             g->transform.SetPosition({20, 11, 20});
             g->transform.SetLocalScale(Vec3{1, 1, 1} * (0.01f + 0.5f * static_cast<float>(i)));
         }, 1},
        {"a car's sphere driven along the ground, over the pit's rim and through it", [](GameObject* g, int i) {
             g->transform.SetPosition({20 + 0.4f * static_cast<float>(i), 5.9f, 40});
             g->transform.SetLocalScale({3.2f, 3.2f, 3.2f});
         }, 1},
        {"a small sphere driven through the pit, leaving the ground over it",
         [](GameObject* g, int i) { g->transform.SetPosition({20 + 0.4f * static_cast<float>(i), 5.9f, 40}); }, 2},
        {"lifted clear and set down again", [](GameObject* g, int i) {
             g->transform.SetPosition({20, i < 30 || i >= 60 ? 5.5f : 12.0f, 20});
         }, 2},
        {"wholly under the surface", [](GameObject* g, int) { g->transform.SetPosition({20, 2, 20}); }, 0},
    };
    Physics::SetGravity(*world, {});
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);
    HeightGrid pit(9, 9, 0.175f);
    ASSERT_TRUE(t->data()->SetHeights(36, 36, pit));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = world->CreateGameObject("Zone");
        g->transform.SetPosition({20, 5, 20});
        auto* sphere = g->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1;
        Rigidbody* rb = g->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        auto* hears = g->AddComponent<Entries>();
        for (int i = 0; i < 100; ++i) {
            c.move(g, i);
            world->Step(DT);
        }
        EXPECT_EQ(hears->triggers, c.entries);
        world->Destroy(g);
        world->Step(DT);
    }
}

}  // namespace
}  // namespace ct::test

namespace ct::test {
namespace {

// Fast bodies fired at thin panels, 3 m a step against panels 5 cm thick: a munition stops at a
// loose piece as at a standing one, and a loose piece stops at standing and kinematic parts.
// (Loose pieces' sweeps skip one another: their contacts push them apart.)
TEST_F(PhysicsTest, FastBodiesStopAtTheThinPanelsInTheirWay) {
    Physics::SetGravity(*world, {});
    struct Case {
        const char* name;
        bool shotIsPiece;  // a thin box, or a ball as a munition
        int target;        // 0 loose piece, 1 static panel, 2 kinematic part
    } cases[] = {
        {"ball at a loose piece", false, 0},
        {"ball at a standing panel", false, 1},
        {"piece at a standing panel", true, 1},
        {"piece at a kinematic part", true, 2},
    };
    std::vector<std::pair<Rigidbody*, Transform*>> shots;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        float z = 10.0f * static_cast<float>(i);
        Vec3 panelAt{10, 0, z}, size{0.05f, 2, 2};
        Transform* panel = nullptr;
        if (c.target == 1) {
            panel = &StaticBox(panelAt, size)->transform;
        } else {
            Rigidbody* rb = DynamicBox(panelAt, size, 1, "Panel");
            rb->isKinematic = c.target == 2;
            panel = &rb->transform();
        }
        Rigidbody* shot = c.shotIsPiece ? DynamicBox({0, 0, z}, {0.3f, 0.3f, 0.05f}, 1, "Piece") : DynamicSphere({0, 0, z}, 0.1f, "Munition");
        shots.push_back({shot, panel});
    }
    world->Step(DT);
    for (auto& [shot, panel] : shots) shot->velocity = {150, 0, 0};
    Run(0.1f);
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_LT(shots[i].first->transform().position().x, shots[i].second->position().x) << "passed through the panel";
    }
}

}  // namespace
}  // namespace ct::test
