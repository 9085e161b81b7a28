// Real Bullet: bodies resting on terrains, ray casts on the height field, explosions, contact and
// overlap entries, ignored pairs, queries and mesh collider rebuilds.
#include "PhysicsFixture.h"

namespace ct::test {
namespace {

// Checks the physics layer by building small scenes with the fixture's helpers, stepping them
// where time matters, and comparing positions, speeds, query hits and entry counts with values
// worked out from the scene's geometry. HitRecorder is the listener for the entry tests: it counts
// trigger and collision entries apart, but adds the other side's name to one list for both kinds.
// It copies the last collision so that a test can read it after the step. The optional callback
// runs last, once the records are written, so it may destroy objects from inside the hook.
struct HitRecorder : Component {
    int triggerEntries = 0;
    int collisionEntries = 0;
    std::vector<std::string> others;
    Collision last;
    std::function<void()> onCollision;
    void OnTriggerEnter(Collider& other) override {
        ++triggerEntries;
        others.push_back(other.gameObject()->name);
    }
    void OnCollisionEnter(const Collision& c) override {
        ++collisionEntries;
        last = c;
        others.push_back(c.gameObject->name);
        if (onCollision) onCollision();
    }
};

TEST_F(PhysicsTest, BoxDroppedOnTerrainRestsOnItsSurface) {
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);
    Rigidbody* box = DynamicBox({32, 10, 32}, {1, 1, 1});
    Run(4);
    float ground = t->GetPosition().y + t->SampleHeight(box->transform().position());
    // A height value of 0.25 over the 20 unit range puts the ground at 5, so the box of half
    // height 0.5 rests with its centre near 5.5.
    EXPECT_NEAR(ground, 5, 1e-4);
    EXPECT_NEAR(box->transform().position().y, ground + 0.5f, 0.05f);
    EXPECT_LT(box->velocity.Magnitude(), 0.05f);
}

TEST_F(PhysicsTest, AfterACraterUnderItABoxSettlesAtTheCratersDepth) {
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.5f);
    Rigidbody* box = DynamicBox({32, 12, 32}, {0.4f, 0.4f, 0.4f});
    Run(4);
    // The ground is at 0.5 × 20 = 10 and the half height is 0.2. The box has to be at rest here,
    // because the test is about a height write reaching a body that has already settled.
    ASSERT_NEAR(box->transform().position().y, 10.2f, 0.05f);
    // Lower the ground under the resting box by 0.1 of the height range (2 units) at its centre,
    // with a quadratic bowl of radius 8 samples, as the terrain deformer writes it.
    TerrainData* d = t->data();
    // 65 samples over 64 units lie 1 unit apart, so the block starting at sample 24 has its index
    // 8 at sample 32, straight under the box.
    HeightGrid g = d->GetHeights(24, 24, 16, 16);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            float dist = std::sqrt(float((i - 8) * (i - 8) + (j - 8) * (j - 8)));
            // The drop is greatest in the middle and fades to nothing at distance 8, so the bowl
            // joins the flat ground without a step. At distance 4 it is 0.5 × 0.5 × 0.1 = 0.025,
            // or 0.5 units.
            if (dist < 8) g.at(j, i) -= (1 - dist / 8) * (1 - dist / 8) * 0.1f;
        }
    ASSERT_TRUE(d->SetHeights(24, 24, g));
    Run(4);
    Vec3 p = box->transform().position();
    EXPECT_NEAR(p.x, 32, 0.3f);
    EXPECT_NEAR(p.z, 32, 0.3f);
    // The bowl's bottom is at 8 (2 units below the flat ground); the box of half height 0.2 sits
    // on the bowl's surface under its corners.
    float under = 0;
    // The corner offsets are turned with the box, which may have tilted or spun while falling. The
    // highest ground under them is taken as what carries the box.
    for (Vec3 c : {Vec3{-0.2f, 0, -0.2f}, Vec3{0.2f, 0, -0.2f}, Vec3{-0.2f, 0, 0.2f}, Vec3{0.2f, 0, 0.2f}})
        under = std::max(under, t->SampleHeight(p + box->transform().rotation() * c));
    EXPECT_NEAR(t->SampleHeight({32, 0, 32}), 8.0f, 1e-4);
    EXPECT_LT(under, 8.3f);
    EXPECT_NEAR(p.y - 0.2f, under, 0.06f);
    // A second box dropped there ends up on the first one or beside it in the bowl, below the rim.
    Rigidbody* second = DynamicBox({34, 12, 32}, {0.4f, 0.4f, 0.4f}, 1, "Second");
    Run(4);
    // The second box falls 2 units off the middle, where the bowl's surface is at 10 − 0.75² × 2 =
    // 8.875. Resting on the flat ground outside would leave its centre at 10.2.
    EXPECT_LT(second->transform().position().y, 9.6f);
}

TEST_F(PhysicsTest, RayDownHitsTheHeightMapValueAtSamplePoints) {
    // The shifted corner and the unequal sizes make a swapped axis or a forgotten offset show up
    // as a wrong height.
    Vec3 corner{-10, 3, 7};
    Terrain* t = MakeTerrain(33, {40, 25, 30}, 0, corner);
    TerrainData* d = t->data();
    int R = d->heightmapResolution();
    HeightGrid g(R, R);
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < R; ++i) g.at(j, i) = 0.5f + 0.3f * std::sin(i * 0.4f) * std::cos(j * 0.3f);
    ASSERT_TRUE(d->SetHeights(0, 0, g));
    // The pairs are (i, j), with i along x and j along z, while the grid is addressed row first,
    // as at(j, i).
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {5, 9}, {16, 16}, {31, 2}, {31, 31}, {20, 27}, {1, 30}}) {
        SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
        // 33 samples span 32 intervals, hence R − 1. Sample (16, 16) is 20 units along x and 15
        // along z from the corner, so the ray goes down at x = 10, z = 22.
        Vec3 top = corner + Vec3{i / float(R - 1) * 40, 100, j / float(R - 1) * 30};
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(*world, Ray{top, {0, -1, 0}}, hit));
        EXPECT_NEAR(hit.point.y, corner.y + g.at(j, i) * 25, 0.01f);
        EXPECT_EQ(hit.collider->gameObject(), t->gameObject());
        EXPECT_GT(hit.normal.y, 0);
    }
}

TEST_F(PhysicsTest, ExplosionPushesOutwardHarderWhenNearerAndLeavesBodiesOutsideAlone) {
    Physics::SetGravity(*world, {});
    Vec3 center{0, 0, 0};
    // With a radius of 0.5 the nearest surfaces are at 1.5, 3.5 and 5 from the centre, inside the
    // blast radius of 6. The last one is at 7.5, outside it.
    std::vector<Rigidbody*> bodies = {DynamicSphere({2, 0, 0}, 0.5f, "Near"), DynamicSphere({0, 0, -4}, 0.5f, "Mid"),
                                      DynamicSphere({0, 5.5f, 0}, 0.5f, "Far"), DynamicSphere({8, 0, 0}, 0.5f, "Outside")};
    world->Step(DT);
    for (Rigidbody* rb : bodies) rb->AddExplosionForce(100, center, 6, 0, ForceMode::Force);
    // The force turns into speed in this step: the nearest body gets 100 × 0.75 × 0.02 = 1.5.
    world->Step(DT);
    std::vector<float> speeds;
    for (Rigidbody* rb : bodies) {
        Vec3 out = (rb->transform().position() - center).Normalized();
        speeds.push_back(rb->velocity.Magnitude());
        // The body outside has zero velocity, so it has no direction to compare.
        if (rb->gameObject()->name != "Outside") {
            EXPECT_GT(Vec3::Dot(rb->velocity.Normalized(), out), 0.999f);
        }
    }
    // Strength × (1 − d ÷ radius) for one step, d to the nearest surface point: 1.5, 3.5 and 5 units.
    EXPECT_NEAR(speeds[0], 100 * (1 - 1.5f / 6) * DT, 0.05f);
    EXPECT_GT(speeds[0], speeds[1]);
    EXPECT_GT(speeds[1], speeds[2]);
    EXPECT_GT(speeds[2], 0);
    // Exact equality holds because nothing has acted on this body: gravity is off and the blast
    // does not reach it.
    EXPECT_EQ(speeds[3], 0);
    Run(1);
    EXPECT_EQ(bodies[3]->transform().position(), Vec3(8, 0, 0));
}

TEST_F(PhysicsTest, UpwardsModifierLiftsTheExplosionDirection) {
    Physics::SetGravity(*world, {});
    Rigidbody* rb = DynamicSphere({3, 0, 0}, 0.5f);
    world->Step(DT);
    // The modifier of 3 lowers the point the push comes from by 3 units. From (0, −3, 0) to the
    // body at (3, 0, 0) the direction is (3, 3, 0), which gives equal x and y parts of about
    // 0.707.
    rb->AddExplosionForce(10, {0, 0, 0}, 0, 3, ForceMode::Impulse);
    world->Step(DT);
    Vec3 v = rb->velocity.Normalized();
    EXPECT_NEAR(v.x, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(v.y, std::sqrt(0.5f), 1e-3);
    // Radius 0: full strength whatever the distance.
    EXPECT_NEAR(rb->velocity.Magnitude(), 10, 1e-3);
}

TEST_F(PhysicsTest, OverlapEntryFiresOncePerEntryAndAgainAfterReentering) {
    GameObject* zone = StaticBox({0, 0, 0}, {2, 2, 2}, "Zone");
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    auto* zoneRec = zone->AddComponent<HitRecorder>();
    Physics::SetGravity(*world, {});
    Rigidbody* ball = DynamicSphere({-5, 0, 0}, 0.25f);
    ball->isKinematic = true;
    auto* ballRec = ball->gameObject()->AddComponent<HitRecorder>();
    // The same target is asked for on each step, so after arriving the ball stays put for the
    // remaining ones. An entry reported again for a pair that is still overlapping would raise the
    // counts.
    auto moveTo = [&](float x, int steps) {
        for (int i = 0; i < steps; ++i) {
            ball->MovePosition({x, 0, 0});
            world->Step(DT);
        }
    };
    moveTo(-5, 3);
    EXPECT_EQ(zoneRec->triggerEntries, 0);
    moveTo(0, 10);
    EXPECT_EQ(zoneRec->triggerEntries, 1);
    EXPECT_EQ(ballRec->triggerEntries, 1);
    // The zone reaches from −1 to 1 along x, so a move to 0.5 stays inside it and is no new entry.
    moveTo(0.5f, 10);
    EXPECT_EQ(zoneRec->triggerEntries, 1);
    // At 5 the ball is clear of the zone, which ends the overlap; coming back to 0 then counts as
    // a second entry.
    moveTo(5, 5);
    moveTo(0, 5);
    EXPECT_EQ(zoneRec->triggerEntries, 2);
    EXPECT_EQ(ballRec->triggerEntries, 2);
    EXPECT_EQ(zoneRec->others.front(), "Ball");
    EXPECT_EQ(ballRec->others.front(), "Zone");
    EXPECT_EQ(zoneRec->collisionEntries, 0);
}

TEST_F(PhysicsTest, CollisionEntryReportsTheOtherSideWithContacts) {
    GameObject* floor = StaticBox({0, -0.5f, 0}, {10, 1, 10}, "Floor");
    auto* floorRec = floor->AddComponent<HitRecorder>();
    Rigidbody* box = DynamicBox({0, 3, 0}, {1, 1, 1});
    auto* boxRec = box->gameObject()->AddComponent<HitRecorder>();
    Run(3);
    // The box goes on resting on the floor for the rest of the 3 seconds, yet the lasting contact
    // counts as one entry.
    EXPECT_EQ(boxRec->collisionEntries, 1);
    EXPECT_EQ(floorRec->collisionEntries, 1);
    EXPECT_EQ(boxRec->last.gameObject, floor);
    EXPECT_EQ(boxRec->last.collider, floor->GetComponent<BoxCollider>());
    // The floor has a collider but no Rigidbody, so the box's record has none to name.
    EXPECT_EQ(boxRec->last.rigidbody, nullptr);
    ASSERT_FALSE(boxRec->last.contacts.empty());
    // The normal points towards the side that receives the hook: up for the box, and down in the
    // floor's own record below.
    EXPECT_GT(boxRec->last.contacts[0].normal.y, 0.99f);
    EXPECT_NEAR(boxRec->last.contacts[0].point.y, 0, 0.1f);
    // The box is falling, so a positive y means the other side's velocity minus the receiver's
    // own.
    EXPECT_GT(boxRec->last.relativeVelocity.y, 5);
    EXPECT_EQ(floorRec->last.rigidbody, box);
    EXPECT_LT(floorRec->last.contacts[0].normal.y, -0.99f);
}

TEST_F(PhysicsTest, AHookMayDestroyEitherSide) {
    StaticBox({0, -0.5f, 0}, {10, 1, 10}, "Floor")->AddComponent<HitRecorder>()->onCollision = [this] {
        for (GameObject* go : world->AllGameObjects())
            if (go->name == "Body") world->Destroy(go);
    };
    Rigidbody* box = DynamicBox({0, 1, 0}, {1, 1, 1});
    // The hook destroys the box's object while its collision entry is being delivered. The raw
    // pointer must not be used after that, whereas the Ref turns false once the object is gone.
    Ref<GameObject> ref(box->gameObject());
    Run(1);
    EXPECT_FALSE(ref);
}

TEST_F(PhysicsTest, APartAndItsParentToldToIgnoreEachOtherDoNotCollide) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        GameObject* parent = StaticBox({0, 0, 0}, {4, 1, 4}, "Parent");
        GameObject* part = world->CreateGameObject("Part", &parent->transform);
        part->transform.SetPosition({0, 2, 0});
        part->AddComponent<BoxCollider>();
        part->AddComponent<Rigidbody>();
        if (ignore) Physics::IgnoreCollision(*part->GetComponent<Collider>(), *parent->GetComponent<Collider>());
        // Being parent and child does not by itself make two colliders ignore each other; the flag
        // is set only in the round that asks for it.
        EXPECT_EQ(Physics::GetIgnoreCollision(*part->GetComponent<Collider>(), *parent->GetComponent<Collider>()), ignore);
        Run(2);
        float y = part->transform.position().y;
        if (ignore) {
            // With the pair ignored the part falls straight through its parent. Otherwise it stops
            // at 1.0, the parent's top at 0.5 plus its own half height of 0.5.
            EXPECT_LT(y, -5);
        } else {
            EXPECT_NEAR(y, 1.0f, 0.05f);
        }
        // Removing the parent takes the part with it, and the step completes the removal, so the
        // second round starts with an empty scene.
        world->Destroy(parent);
        world->Step(DT);
    }
}

TEST_F(PhysicsTest, QueriesFollowLayersTriggersAndEnabledFlags) {
    GameObject* near = StaticBox({0, 0, 5}, {1, 1, 1}, "Near");
    GameObject* trig = StaticBox({0, 0, 10}, {1, 1, 1}, "Trigger");
    trig->GetComponent<BoxCollider>()->isTrigger = true;
    GameObject* ignored = StaticBox({0, 0, 15}, {1, 1, 1}, "IgnoreRaycast");
    ignored->SetLayer(IGNORE_RAYCAST_LAYER);
    GameObject* far = StaticBox({0, 0, 20}, {1, 1, 1}, "Far");
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    auto names = [](const std::vector<RaycastHit>& hs) {
        std::vector<std::string> v;
        for (auto& h : hs) v.push_back(h.collider->gameObject()->name);
        return v;
    };
    using V = std::vector<std::string>;
    // The default mask leaves out the IgnoreRaycast layer but lets triggers through, and the hits
    // come sorted from near to far. The next check names all layers and gets the fourth box too.
    EXPECT_EQ(names(Physics::RaycastAll(*world, ray)), (V{"Near", "Trigger", "Far"}));
    EXPECT_EQ(names(Physics::RaycastAll(*world, ray, 1000, ALL_LAYERS)), (V{"Near", "Trigger", "IgnoreRaycast", "Far"}));
    // A length of 12 reaches the trigger's front face at 9.5 but not the next box's at 14.5.
    EXPECT_EQ(names(Physics::RaycastAll(*world, ray, 12)), (V{"Near", "Trigger"}));
    Physics::SetQueriesHitTriggers(*world, false);
    EXPECT_EQ(names(Physics::RaycastAll(*world, ray)), (V{"Near", "Far"}));
    // The argument given with the query wins over the world's setting, which is still off here.
    EXPECT_EQ(names(Physics::RaycastAll(*world, ray, Physics::INF, DEFAULT_RAYCAST_LAYERS, QueryTriggerInteraction::Collide)),
              (V{"Near", "Trigger", "Far"}));
    // The setting has to be back on for the checks below, where the trigger becomes the nearest
    // hit once the first box is disabled.
    Physics::SetQueriesHitTriggers(*world, true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, ray, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);
    // Disabling a collider shows in the very next query, without a step in between. The destroyed
    // trigger further down is given a step first.
    near->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(*world, ray, hit));
    EXPECT_EQ(hit.collider->gameObject(), trig);
    world->Destroy(trig);
    world->Step(DT);
    ASSERT_TRUE(Physics::Raycast(*world, ray, hit));
    EXPECT_EQ(hit.collider->gameObject(), far);

    // Overlap spheres: every collider whose volume meets the sphere, in creation order.
    near->GetComponent<BoxCollider>()->SetEnabled(true);
    auto overlap = [&](Vec3 c, float r, uint32_t mask = ALL_LAYERS, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        V v;
        for (Collider* col : Physics::OverlapSphere(*world, c, r, mask, q)) v.push_back(col->gameObject()->name);
        return v;
    };
    // The facing sides of the two boxes are at 15.5 and 19.5, both 2 units from the centre, so a
    // radius of 2.1 meets both and 1.9 neither.
    EXPECT_EQ(overlap({0, 0, 17.5f}, 2.1f), (V{"IgnoreRaycast", "Far"}));
    EXPECT_EQ(overlap({0, 0, 17.5f}, 1.9f), V{});
    EXPECT_EQ(overlap({0, 0, 17.5f}, 2.1f, ~(1u << IGNORE_RAYCAST_LAYER)), V{"Far"});
    // The box's corner is at (0.5, 0.5, 5.5), 0.4 away on each axis, so its distance is about
    // 0.693, just within 0.7. In the next check it is about 0.866, beyond 0.8.
    EXPECT_EQ(overlap({0.9f, 0.9f, 5.9f}, 0.7f), V{"Near"});  // near a corner: the box, not its bounding sphere
    EXPECT_EQ(overlap({1.0f, 1.0f, 6.0f}, 0.8f), V{});
}

TEST_F(PhysicsTest, MeshColliderFollowsItsMeshOnlyWhenAssignedAgain) {
    GameObject* go = world->CreateGameObject("Plate");
    std::shared_ptr<Mesh> mesh = Mesh::Plane(10, 4);
    // The mesh holder has to be there before the collider is added, as the collider picks up its
    // mesh from it.
    go->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto* mc = go->AddComponent<MeshCollider>();
    ASSERT_EQ(mc->sharedMesh, mesh);  // taken from the mesh holder
    RaycastHit hit;
    Ray down{{1, 5, 1}, {0, -1, 0}};
    ASSERT_TRUE(Physics::Raycast(*world, down, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4);
    // The vertices are changed inside the same Mesh object. The collider keeps the shape it built
    // earlier, so the ray still hits at 0 even after a step.
    for (Vec3& v : mesh->vertices) v.y += 1;
    mesh->RecalculateBounds();
    world->Step(DT);
    ASSERT_TRUE(Physics::Raycast(*world, down, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4);
    // The pointer is the one already assigned, so the setter must rebuild even when the mesh is
    // the same object. The new shape answers queries without a step.
    mc->SetSharedMesh(mesh);
    ASSERT_TRUE(Physics::Raycast(*world, down, hit));
    EXPECT_NEAR(hit.point.y, 1, 1e-4);
    // Without a mesh the collider has no shape left for a ray to hit.
    mc->SetSharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast(*world, down, hit));
}

TEST_F(PhysicsTest, KinematicBodiesFollowTheirTransformsAndPushDynamicOnes) {
    Physics::SetGravity(*world, {});
    Rigidbody* pusher = DynamicBox({-3, 0, 0}, {1, 1, 1}, 1, "Pusher");
    pusher->isKinematic = true;
    Rigidbody* ball = DynamicSphere({0, 0, 0}, 0.5f);
    for (int i = 0; i < 60; ++i) {
        // Each target is counted from where the last step left the body: 60 moves of 0.05 carry it
        // 3 units, from −3 to 0.
        pusher->MovePosition(pusher->position() + Vec3{0.05f, 0, 0});
        world->Step(DT);
    }
    EXPECT_NEAR(pusher->transform().position().x, 0, 1e-3);
    // The pusher's face ends at 0.5 and the ball's radius is 0.5, so the ball's centre has to be
    // near 1 or further; 0.9 leaves some slack.
    EXPECT_GT(ball->transform().position().x, 0.9f);
    // Moving a dynamic body's transform teleports it.
    ball->transform().SetPosition({0, 50, 0});
    world->Step(DT);
    EXPECT_NEAR(ball->transform().position().y, 50, 0.1f);
}

// A move asked of a kinematic body waits for the next step, even when the world is brought up to
// date before it: by a query (which sees the body where its transform still is) or by an explicit
// sync.
TEST_F(PhysicsTest, AKinematicMoveAskedForIsMadeAtTheStepAfterASyncBeforeIt) {
    Physics::SetGravity(*world, {});
    for (bool explicitSync : {false, true}) {
        SCOPED_TRACE(explicitSync ? "SyncTransforms" : "a ray cast");
        // The body of the first round stays in the world, so the second one is placed 10 units
        // away from it.
        Rigidbody* body = DynamicBox({explicitSync ? 20.0f : 10.0f, 0, 0}, {1, 1, 1}, 1, "Lift");
        body->isKinematic = true;
        world->Step(DT);
        Vec3 from = body->transform().position();
        body->MovePosition(from + Vec3{0, 3, 0});
        if (explicitSync) {
            world->GetService<PhysicsWorld>().SyncTransforms();
        } else {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(*world, from + Vec3{0, 10, 0}, Vec3{0, -1, 0}, hit, 20));
            EXPECT_EQ(hit.collider->gameObject(), body->gameObject());
            // The hit is on the top face at the old height, 0.5 above the centre. Had the move
            // already been made, it would be at 3.5.
            EXPECT_NEAR(hit.point.y, from.y + 0.5f, 1e-3);
        }
        // The target asked for must outlive the sync: this one step carries the body the full 3
        // units.
        world->Step(DT);
        EXPECT_NEAR(body->transform().position().y, from.y + 3, 1e-4);
    }
}

TEST_F(PhysicsTest, DynamicBodyCarriesTheCollidersOfItsChildren) {
    StaticBox({0, -0.5f, 0}, {20, 1, 20}, "Floor");
    GameObject* car = world->CreateGameObject("Car");
    car->transform.SetPosition({0, 3, 0});
    car->AddComponent<Rigidbody>();
    GameObject* body = world->CreateGameObject("Body", &car->transform);
    // The child is 0.5 above the car's origin and its box has a half height of 0.5, so the
    // underside is level with that origin and the car comes to rest at 0.
    body->transform.SetLocalPosition({0, 0.5f, 0});
    body->AddComponent<BoxCollider>()->size = {2, 1, 4};
    Run(3);
    EXPECT_EQ(body->GetComponent<Collider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());
    EXPECT_NEAR(car->transform.position().y, 0, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, Ray{{0, 10, 1.5f}, {0, -1, 0}}, hit));
    // The hit names the child as the collider's object, but its rigidbody and transform are those
    // of the car that carries it.
    EXPECT_EQ(hit.collider->gameObject(), body);
    EXPECT_EQ(hit.rigidbody(), car->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, &car->transform);
}

TEST_F(PhysicsTest, CollidersOfARemovedBodyStayAsStaticOnes) {
    Rigidbody* rb = DynamicBox({0, 0, 0}, {1, 1, 1});
    Physics::SetGravity(*world, {});
    world->Step(DT);
    // The object is fetched first because the next line destroys the Rigidbody, after which rb
    // must not be used. Only the component goes; the object and its collider remain.
    GameObject* go = rb->gameObject();
    world->Destroy(rb);
    world->Step(DT);
    EXPECT_EQ(go->GetComponent<Rigidbody>(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, Ray{{0, 5, 0}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.collider->gameObject(), go);
    EXPECT_EQ(hit.rigidbody(), nullptr);
    // Deactivating the object takes the collider out; activating brings it back.
    go->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(*world, Ray{{0, 5, 0}, {0, -1, 0}}, hit));
    go->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(*world, Ray{{0, 5, 0}, {0, -1, 0}}, hit));
}

TEST_F(PhysicsTest, AnObjectRemovedWithItsBodyLeavesNoColliderBehind) {
    // A slab body with a second collider on a child, and a box resting on it, over a floor.
    GameObject* floor = StaticBox({0, -0.5f, 0}, {20, 1, 20}, "Floor");
    Rigidbody* slab = DynamicBox({0, 1, 0}, {4, 0.5f, 4}, 1, "Slab");
    // Being kinematic, the slab hovers at height 1 instead of falling. Its top is at 1.25, so the
    // box of half height 0.25 rests on it at 1.5.
    slab->isKinematic = true;
    GameObject* lip = world->CreateGameObject("Lip", &slab->transform());
    lip->transform.SetLocalPosition({1.5f, 0.5f, 0});
    lip->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    Rigidbody* box = DynamicBox({-1, 2, 0}, {0.5f, 0.5f, 0.5f});
    Run(1);
    EXPECT_NEAR(box->transform().position().y, 1.5f, 0.05f);
    // The counts are taken while the slab still exists, so the differences below are its one body
    // and its two colliders, its own and the lip's.
    PhysicsWorld::Counts before = world->GetService<PhysicsWorld>().counts();
    world->Destroy(slab->gameObject());
    world->Step(DT);
    PhysicsWorld::Counts after = world->GetService<PhysicsWorld>().counts();
    EXPECT_EQ(after.bodies, before.bodies - 1);
    EXPECT_EQ(after.colliders, before.colliders - 2);
    // Neither collider stays behind as a static one: rays meet the floor.
    RaycastHit hit;
    // The first ray goes down where the slab was, the second where the lip stood above it. The box
    // at x = −1 is clear of both, so only a leftover collider could stop them before the floor.
    for (Vec3 at : {Vec3{0, 5, 1}, Vec3{1.5f, 5, 0}}) {
        ASSERT_TRUE(Physics::Raycast(*world, Ray{at, {0, -1, 0}}, hit));
        EXPECT_EQ(hit.collider->gameObject(), floor);
    }
    Run(1);
    // With its support gone the resting box must start to fall again, and it ends on the floor at
    // its half height of 0.25.
    EXPECT_NEAR(box->transform().position().y, 0.25f, 0.05f);
}

}  // namespace
}  // namespace ct::test
