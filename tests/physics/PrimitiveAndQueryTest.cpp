// The primitive cube, overlap spheres with layer masks and trigger choices, the thin hull a flat
// mesh collider gets so a one-triangle fragment rests on the ground, and rays cast twice in a frame.
#include <functional>

#include "PhysicsFixture.h"
#include "platform/primitive.h"
#include "platform/render.h"

namespace ct::test {
namespace {

// Builds small scenes through the fixture's helpers and checks them by component state, settled
// positions, query results and simulation counts. Expected heights follow from box centres and
// half sizes, so a change to a scene's geometry must be carried into the numbers checked after it.
// Tests about motion let the simulation run first; the overlap test queries with no step at all,
// and the ray test steps once, then makes its change and casts again within the same frame.
TEST_F(PhysicsTest, PrimitiveCubeHasItsMeshRendererAndBoxAndFallsOntoTheGround) {
    // Centre -0.5 and height 1 put the ground's top at y = 0, so a resting body's centre height
    // equals its half height.
    StaticBox({0, -0.5f, 0}, {20, 1, 20}, "Ground");
    GameObject* cube = CreatePrimitive(*world, PrimitiveType::Cube);
    EXPECT_EQ(cube->name, "Cube");
    ASSERT_NE(cube->GetComponent<MeshFilter>(), nullptr);
    ASSERT_NE(cube->GetComponent<MeshRenderer>(), nullptr);
    auto* box = cube->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vec3{1, 1, 1}));
    EXPECT_EQ(cube->GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 24);
    EXPECT_NE(cube->GetComponent<MeshRenderer>()->sharedMaterial(), nullptr);
    // No body comes with the primitive: it stays put until one is added below.
    EXPECT_EQ(cube->GetComponent<Rigidbody>(), nullptr);
    GameObject* other = CreatePrimitive(*world, PrimitiveType::Cube);
    EXPECT_EQ(other->GetComponent<MeshFilter>()->sharedMesh, cube->GetComponent<MeshFilter>()->sharedMesh) << "one mesh shared";
    GameObject* ball = CreatePrimitive(*world, PrimitiveType::Sphere);
    EXPECT_EQ(ball->GetComponent<SphereCollider>()->radius, 0.5f);
    // The ball and the second cube are moved aside, clear of the column the first cube falls
    // through.
    ball->transform.SetPosition({-5, 0.5f, 5});
    other->transform.SetPosition({5, 0.5f, 5});

    cube->transform.SetPosition({0, 3, 0});
    cube->transform.SetLocalScale({0.4f, 0.4f, 0.4f});
    cube->AddComponent<Rigidbody>();
    Run(3);
    // The unit box scaled by 0.4 has a half height of 0.2; an unscaled collider would rest at 0.5.
    EXPECT_NEAR(cube->transform.position().y, 0.2f, 0.03f) << "rests on its scaled box";
}

TEST_F(PhysicsTest, OverlapSphereLayerMasksAndTriggers) {
    GameObject* solid = StaticBox({0, 0, 0}, {1, 1, 1}, "Solid");
    GameObject* trigger = StaticBox({1, 0, 0}, {1, 1, 1}, "Trigger");
    trigger->GetComponent<BoxCollider>()->isTrigger = true;
    GameObject* layered = StaticBox({-1, 0, 0}, {1, 1, 1}, "Layer 8");
    layered->SetLayer(8);
    // Its nearest face is at x = 8.5, well outside the query radius of 2.
    StaticBox({9, 0, 0}, {1, 1, 1}, "Far");
    auto names = [&](uint32_t mask, QueryTriggerInteraction q) {
        std::string s;
        // Names are joined in the order returned, without sorting, so the expected strings also
        // fix that order.
        for (Collider* c : Physics::OverlapSphere(*world, {0, 0, 0}, 2, mask, q)) s += c->gameObject()->name + ",";
        return s;
    };
    struct Case { uint32_t mask; QueryTriggerInteraction q; const char* expect; };
    const Case cases[] = {
        {ALL_LAYERS, QueryTriggerInteraction::UseGlobal, "Solid,Trigger,Layer 8,"},
        {ALL_LAYERS, QueryTriggerInteraction::Ignore, "Solid,Layer 8,"},
        {ALL_LAYERS, QueryTriggerInteraction::Collide, "Solid,Trigger,Layer 8,"},
        {1u << 8, QueryTriggerInteraction::UseGlobal, "Layer 8,"},
        {~(1u << 8), QueryTriggerInteraction::Ignore, "Solid,"},
        {0, QueryTriggerInteraction::Collide, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.mask, c.q), c.expect) << c.mask << " " << static_cast<int>(c.q);
    // With the world's setting off, UseGlobal drops the trigger, while an explicit Collide still
    // finds it.
    Physics::SetQueriesHitTriggers(*world, false);
    EXPECT_EQ(names(ALL_LAYERS, QueryTriggerInteraction::UseGlobal), "Solid,Layer 8,");
    EXPECT_EQ(names(ALL_LAYERS, QueryTriggerInteraction::Collide), "Solid,Trigger,Layer 8,");
    (void)solid;
}

TEST_F(PhysicsTest, AOneTriangleConvexColliderTumblesAndRestsOnTheGround) {
    StaticBox({0, -0.5f, 0}, {20, 1, 20}, "Ground");
    auto tri = std::make_shared<Mesh>();
    tri->vertices = {{-0.5f, 0, -0.3f}, {0.6f, 0.1f, 0}, {0, -0.2f, 0.5f}};
    tri->triangles = {0, 1, 2};
    tri->RecalculateNormals();
    GameObject* shard = world->CreateGameObject("Shard");
    shard->transform.SetPosition({0, 2, 0});
    shard->transform.SetRotation(Quat::Euler(30, 10, 50));
    auto* mc = shard->AddComponent<MeshCollider>();
    auto* rb = shard->AddComponent<Rigidbody>();
    rb->mass = 0.1f;
    // The collider and its body already exist without a mesh here, so the convex flag and the mesh
    // both have to reach the simulation as later changes.
    mc->SetConvex(true);
    mc->SetSharedMesh(tri);
    Run(4);
    float lowest = 1e9f;
    // The corners are taken to world space, since the shard's final rotation is not known in
    // advance.
    for (Vec3 v : tri->vertices) lowest = std::min(lowest, shard->transform.TransformPoint(v).y);
    EXPECT_GT(lowest, -0.05f) << "not through the ground";
    EXPECT_LT(shard->transform.position().y, 0.5f) << "fell and came to rest";
    EXPECT_LT(rb->velocity.Magnitude(), 0.05f);
    EXPECT_GE(world->GetService<PhysicsWorld>().counts().dynamicBodies, 1);
}

TEST_F(PhysicsTest, CountsBodiesInTheSimulation) {
    StaticBox({0, -0.5f, 0}, {20, 1, 20}, "Ground");
    DynamicBox({0, 3, 0}, {1, 1, 1});
    DynamicSphere({2, 3, 0}, 0.5f);
    GameObject* k = StaticBox({5, 0, 0}, {1, 1, 1}, "Kinematic");
    // A kinematic body counts among the bodies but not the dynamic ones: 2 falling + 1 kinematic =
    // 3.
    k->AddComponent<Rigidbody>()->isKinematic = true;
    world->Step(DT);
    auto c = world->GetService<PhysicsWorld>().counts();
    EXPECT_EQ(c.bodies, 3);
    EXPECT_EQ(c.dynamicBodies, 2);
    // The ground has a collider but no body, hence one more collider than bodies.
    EXPECT_EQ(c.colliders, 4);
}

// Beams cast the same line several times a frame and the answer is remembered; whatever changes
// between two casts of one frame and would change the answer is seen by the second cast.
TEST_F(PhysicsTest, ARayCastAgainInAFrameSeesWhatChangedSinceTheFirst) {
    // Ground at 2 m in 2 m cells; a block on it at (16, 16) with its top at 3 m.
    struct Case {
        const char* name;
        float x;  // of the vertical line, at z = 16
        float firstY;
        // The terrain and block are passed in because they are made anew for each case, after this
        // table is built.
        std::function<void(Terrain&, GameObject& block)> change;
        float secondY;
    } cases[] = {
        {"nothing changed", 16, 3, [](Terrain&, GameObject&) {}, 3},
        {"the ground dug out under the line", 8, 2, [](Terrain& t, GameObject&) { t.data()->SetHeights(4, 8, HeightGrid(1, 1, 0.05f)); }, 1},
        {"a collider added across the line", 16, 3, [this](Terrain&, GameObject&) { StaticBox({16, 4, 16}, {1, 0.5f, 1}, "Lid"); }, 4.25f},
        {"a collider added, then moved across the line", 16, 3,
         [this](Terrain&, GameObject&) { StaticBox({0, 4, 0}, {1, 0.5f, 1}, "Lid")->transform.SetPosition({16, 4, 16}); }, 4.25f},
        {"a body added across the line", 16, 3, [this](Terrain&, GameObject&) { DynamicBox({16, 5, 16}, {1, 0.5f, 1}, 1, "Crate"); }, 5.25f},
        {"the block moved to a layer the ray does not see", 16, 3, [](Terrain&, GameObject& b) { b.SetLayer(IGNORE_RAYCAST_LAYER); }, 2},
        {"the block switched off", 16, 3, [](Terrain&, GameObject& b) { b.SetActive(false); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case afresh; a lid left at 4.25 from an earlier case would spoil the next
        // first hit at 3.
        SetUp();
        // 17 samples over 32 m give 2 m cells, and 0.1 of the 20 m height is 2 m. The dug sample
        // (4, 8) is thus at x = 8, z = 16, and 0.05 lowers it to 1 m.
        Terrain* t = MakeTerrain(17, {32, 20, 32}, 0.1f);
        GameObject* block = StaticBox({16, 2.5f, 16}, {1, 1, 1}, "Block");
        world->Step(DT);
        Ray down{{c.x, 10, 16}, {0, -1, 0}};
        RaycastHit first, second;
        ASSERT_TRUE(Physics::Raycast(*world, down, first, 50, DEFAULT_RAYCAST_LAYERS));
        EXPECT_NEAR(first.point.y, c.firstY, 1e-3f);
        // No step follows the change, so the second cast must notice it by itself; the added crate
        // has not begun to fall and its top is still at 5 + 0.25.
        c.change(*t, *block);
        ASSERT_TRUE(Physics::Raycast(*world, down, second, 50, DEFAULT_RAYCAST_LAYERS));
        EXPECT_NEAR(second.point.y, c.secondY, 1e-3f) << second.collider->gameObject()->name;
    }
}

}  // namespace
}  // namespace ct::test
