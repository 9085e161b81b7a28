// Static triangle-mesh colliders: rays from every side and from far away, bodies resting on them,
// fast bodies stopped by them.
#include <cmath>

#include "PhysicsFixture.h"
#include "content/MeshLibrary.h"
#include "game/world/MeshDeformer.h"
#include "platform/physics/BoxCells.h"

namespace ct::test {
namespace {

class StaticMeshTest : public PhysicsTest {
protected:
    GameObject* StaticMesh(std::shared_ptr<Mesh> mesh, Vec3 pos, Vec3 scale = {1, 1, 1}) {
        GameObject* go = world->CreateGameObject("Mesh");
        go->transform.SetPosition(pos);
        go->transform.SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->SetMesh(mesh);
        go->AddComponent<MeshCollider>();
        return go;
    }
};

TEST_F(StaticMeshTest, RaysFromEverySideHitTheSurfaceAndRaysBesideItMiss) {
    // A sphere of radius 2 in 16 × 12 facets: its faces lie between 1.94 and 2 from the centre.
    Vec3 centre{3, 1, -2};
    StaticMesh(Mesh::Sphere(2, 16, 12), centre);
    world->Step(DT);
    int hits = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                if (x == 0 && y == 0 && z == 0) continue;
                Vec3 dir = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}.Normalized();
                for (float far : {5.0f, 500.0f}) {
                    SCOPED_TRACE(::testing::Message() << x << y << z << " from " << far);
                    RaycastHit hit;
                    ASSERT_TRUE(Physics::Raycast(*world, Ray{centre + dir * far, dir * -1.0f}, hit));
                    float r = Vec3::Distance(hit.point, centre);
                    EXPECT_GT(r, 1.9f);
                    EXPECT_LT(r, 2.001f);
                    EXPECT_NEAR(hit.distance, far - r, 1e-2f * far / 5);
                    // Beside the sphere, parallel to that ray: nothing.
                    Vec3 side = Vec3::Cross(dir, std::fabs(dir.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}).Normalized();
                    EXPECT_FALSE(Physics::Raycast(*world, Ray{centre + dir * far + side * 2.1f, dir * -1.0f}, hit));
                    ++hits;
                }
            }
    EXPECT_EQ(hits, 52);
    // A ray that stops short of the surface does not reach it.
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(*world, Ray{centre + Vec3{0, 10, 0}, {0, -1, 0}}, hit, 7.5f));
}

TEST_F(StaticMeshTest, BodiesRestOnAMeshAndFastOnesDoNotPassThrough) {
    // A cube mesh 4 wide (scaled from 1) with its top at y = 2, and a thin ground plate at y = 0.
    StaticMesh(Mesh::Cube(), {0, 0, 0}, {4, 4, 4});
    StaticMesh(Mesh::Plane(40, 8), {0, -0.01f, 20});
    Rigidbody* box = DynamicBox({0.5f, 4, 0.5f}, {1, 1, 1});
    Rigidbody* fast = DynamicSphere({0, 30, 20}, 0.2f, "Fast");
    world->Step(DT);
    fast->velocity = {0, -120, 0};  // 2.4 m a step against a radius of 0.2
    Run(3);
    EXPECT_NEAR(box->transform().position().y, 2.5f, 0.03f);
    EXPECT_GT(fast->transform().position().y, 0.1f);
    EXPECT_LT(fast->transform().position().y, 0.4f);
}

// Fast small bodies fired slantwise at a large triangle-mesh wall, where the box around each step's
// path covers much of the wall: each continuous test still finds the wall on the path.
TEST_F(StaticMeshTest, FastBodiesFiredSlantwiseAtAMeshWallStopAtIt) {
    GameObject* wall = StaticMesh(Mesh::Plane(40, 16), {0, 20, 0});  // the plane's normal turned to -z
    wall->transform.SetRotation(Quat::Euler(-90, 0, 0));
    Physics::SetGravity(*world, {});
    struct Shot {
        Vec3 from, velocity;
    } shots[] = {
        {{-12, 12, -3}, {150, 110, 40}}, {{12, 30, -2}, {-160, -90, 35}}, {{0, 5, -4}, {20, 200, 60}}, {{-15, 35, -1}, {180, -150, 25}},
    };
    std::vector<Rigidbody*> bodies;
    for (const Shot& s : shots) {
        Rigidbody* rb = DynamicBox(s.from, {0.3f, 0.3f, 0.1f});
        bodies.push_back(rb);
    }
    world->Step(DT);
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->velocity = shots[i].velocity;
    Run(0.2f);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        Vec3 p = bodies[i]->transform().position();
        if (std::fabs(p.x) < 20 && std::fabs(p.y - 20) < 20) {
            EXPECT_LT(p.z, 0.05f) << "passed through the wall";
        }
    }
}

// A wall slab (a closed box mesh) is met as the solid it bounds: rays from near and far stop on its
// faces and pass beside it, and after a dent lowers its top, rays and bodies find the new top.
TEST_F(StaticMeshTest, ASlabMeshStopsRaysOnItsFacesAndFollowsADent) {
    GameObject* wall = StaticMesh(Mesh::Cube(), {0, 1.5f, 0}, {3, 3, 0.2f});  // x ±1.5, y 0..3, z ±0.1
    world->Step(DT);
    struct Ray1 {
        Vec3 from, dir;
        float hitAt;  // distance to the face; < 0: passes beside
    } rays[] = {
        {{0, 1.5f, -5}, {0, 0, 1}, 4.9f},     {{0, 1.5f, 500}, {0, 0, -1}, 499.9f}, {{5, 1, 0}, {-1, 0, 0}, 3.5f},
        {{-500, 2, 0.05f}, {1, 0, 0}, 498.5f}, {{0.3f, 10, 0}, {0, -1, 0}, 7},         {{1.6f, 1.5f, -500}, {0, 0, 1}, -1},
        {{0, 3.05f, -5}, {0, 0, 1}, -1},
    };
    for (const Ray1& r : rays) {
        SCOPED_TRACE(::testing::Message() << "from " << r.from.x << " " << r.from.y << " " << r.from.z);
        RaycastHit hit;
        bool got = Physics::Raycast(*world, Ray{r.from, r.dir}, hit);
        ASSERT_EQ(got, r.hitAt >= 0);
        if (got) {
            EXPECT_NEAR(hit.distance, r.hitAt, 1e-3f + 2e-5f * r.hitAt);
        }
    }
    // Every top corner the same distance from the impact: the top comes down level, 0.5 lower. The
    // dent works in the mesh's own units: the top corners are sqrt(0.5) from the top's middle.
    auto* dent = wall->AddComponent<MeshDeformer>();
    world->Step(DT);
    dent->MakeCrater({0, 3, 0}, 1, (0.5f / 3) / (1 - std::sqrt(0.5f)));
    Rigidbody* box = DynamicBox({0.5f, 4, 0}, {0.4f, 0.4f, 0.1f});
    Run(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, Ray{{-0.5f, 10, 0}, {0, -1, 0}}, hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 2e-3f);
    EXPECT_NEAR(box->transform().position().y, 2.7f, 0.03f);
}

}  // namespace
}  // namespace ct::test

namespace ct::test {
namespace {

// Overlap spheres against a frame (a flat square with a square hole, turned and moved) and the
// terrain: a sphere meets the frame when it reaches its nearest corner, edge or face, and meets the
// ground when it reaches its surface from above or below.
TEST_F(StaticMeshTest, OverlapSpheresMeetTheNearestPartOfAMeshOrTheGround) {
    // Outer square ±2, hole ±1, in the frame's own x-z plane.
    auto frame = std::make_shared<Mesh>();
    frame->vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    frame->triangles = {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    GameObject* wall = StaticMesh(frame, {10, 20, 0});
    wall->transform.SetRotation(Quat::Euler(0, 30, 0));
    MakeTerrain(65, {64, 20, 64}, 0.25f, {-32, 0, -32});  // flat ground at y = 5
    world->Step(DT);
    // Points in the frame's own terms.
    auto at = [&](Vec3 local) { return wall->transform.TransformPoint(local); };
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        bool frame, ground;
    } cases[] = {
        {"in the hole, short of its edge", at({0, 0, 0}), 0.9f, false, false},
        {"in the hole, over its edge", at({0, 0, 0}), 1.1f, true, false},
        {"over the face", at({1.5f, 0.5f, 0}), 0.45f, false, false},
        {"onto the face", at({1.5f, 0.5f, 0}), 0.55f, true, false},
        {"beyond the outer corner", at({2.3f, 0, 2.3f}), 0.4f, false, false},
        {"onto the outer corner", at({2.3f, 0, 2.3f}), 0.45f, true, false},
        {"over the ground", {0, 5.5f, 0}, 0.4f, false, false},
        {"onto the ground", {0, 5.5f, 0}, 0.6f, false, true},
        {"under the ground", {0, 2, 0}, 2.5f, false, false},
        {"up through the ground", {0, 2, 0}, 3.1f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool frameMet = false, groundMet = false;
        for (Collider* col : Physics::OverlapSphere(*world, c.centre, c.radius)) {
            frameMet = frameMet || col->gameObject() == wall;
            groundMet = groundMet || col->gameObject()->name == "Ground";
        }
        EXPECT_EQ(frameMet, c.frame);
        EXPECT_EQ(groundMet, c.ground);
    }
}

}  // namespace
}  // namespace ct::test


namespace ct::test {
namespace {

std::shared_ptr<Mesh> TownMesh(const std::string& name) {
    for (auto& g : content::MeshLibrary(1).All())
        if (g.name == name) return g.mesh;
    return nullptr;
}

// The town's walls are solids of boxes; their boxes fill exactly the wall less its openings.
// Round or open meshes, or a wall with one corner moved, are not.
TEST(SolidOfBoxes, TheTownsWallsAreTakenApartIntoTheirBoxes) {
    struct Case {
        const char* mesh;
        bool boxes;
        float volume;  // of the solid, when it is one
    } cases[] = {
        {"wall_window", true, 4 * 3 * 0.2f - 1.2f * 1.2f * 0.2f},
        {"wall_windows2", true, 4 * 3 * 0.2f - 2 * 1.2f * 1.2f * 0.2f},
        {"wall_door", true, 4 * 3 * 0.2f - 1.0f * 2.1f * 0.2f},
        {"floor_slab", true, 4.2f * 0.2f * 4.2f},
        {"roof_gable", false, 0},  // sloped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        auto m = TownMesh(c.mesh);
        ASSERT_NE(m, nullptr);
        std::vector<CellBox> boxes;
        ASSERT_EQ(SolidOfBoxes(*m, {1, 1, 1}, boxes), c.boxes);
        float volume = 0;
        for (const CellBox& b : boxes) volume += 8 * b.half.x * b.half.y * b.half.z;
        EXPECT_NEAR(volume, c.volume, 1e-3f);
        if (c.boxes) {
            EXPECT_LE(boxes.size(), 8u) << "cells merged into few boxes";
        }
    }
    std::vector<CellBox> boxes;
    EXPECT_FALSE(SolidOfBoxes(*Mesh::Sphere(1, 12, 8), {1, 1, 1}, boxes));
    EXPECT_FALSE(SolidOfBoxes(*Mesh::Plane(4, 4), {1, 1, 1}, boxes));
    auto dented = std::make_shared<Mesh>(*TownMesh("wall_window"));
    dented->vertices[5].z += 0.05f;
    EXPECT_FALSE(SolidOfBoxes(*dented, {1, 1, 1}, boxes));
    // An open wall: one face left out.
    auto open = std::make_shared<Mesh>(*TownMesh("wall_window"));
    open->triangles.resize(open->triangles.size() - 6);
    EXPECT_FALSE(SolidOfBoxes(*open, {1, 1, 1}, boxes));
}

// A wall with a window, standing turned and scaled: rays stop on its faces and pass through the
// window, a box dropped on it rests on its top, and once its mesh is dented the rays find the dent.
TEST_F(StaticMeshTest, AWallWithAWindowIsMetAsItsSolidBeforeAndAfterADent) {
    auto mesh = std::make_shared<Mesh>(*TownMesh("wall_window"));  // x ±2, y 0..3, z ±0.1; window x ±0.6, y 0.9..2.1
    GameObject* wall = StaticMesh(mesh, {10, 0, 0}, {1, 1.5f, 1});  // 4.5 m tall, window y 1.35..3.15
    wall->transform.SetRotation(Quat::Euler(0, 90, 0));  // its faces now look along ±x
    world->Step(DT);
    struct Ray1 {
        const char* name;
        Vec3 from, dir;
        float hitAt;  // < 0: passes
    } rays[] = {
        {"at the face", {0, 1, 0}, {1, 0, 0}, 9.9f},
        {"through the window", {0, 2.2f, 0}, {1, 0, 0}, -1},
        {"beside the window", {0, 2.2f, 1.0f}, {1, 0, 0}, 9.9f},
        {"from behind", {20, 4, -1.5f}, {-1, 0, 0}, 9.9f},
        {"down onto the top", {10, 10, 1.5f}, {0, -1, 0}, 10 - 4.5f},
        {"up from the window into the lintel", {10, 2, 0}, {0, 1, 0}, 3.15f - 2},
        {"down from the window onto the sill", {10, 2, 0}, {0, -1, 0}, 2 - 1.35f},
        {"beside the wall", {0, 1, 2.1f}, {1, 0, 0}, -1},
    };
    auto check = [&](const char* when) {
        for (const Ray1& r : rays) {
            SCOPED_TRACE(std::string(when) + ": " + r.name);
            RaycastHit hit;
            bool got = Physics::Raycast(*world, r.from, r.dir, hit, 100);
            EXPECT_EQ(got, r.hitAt >= 0);
            if (got && r.hitAt >= 0) {
                EXPECT_NEAR(hit.distance, r.hitAt, 0.01f);
            }
        }
    };
    check("as built");
    Rigidbody* box = DynamicBox({10, 5.2f, -1.4f}, {0.4f, 0.4f, 0.4f});
    Run(2);
    EXPECT_NEAR(box->transform().position().y, 4.7f, 0.02f) << "rests on the top";
    // A dent pushes the top corners at one end down by half a metre.
    std::vector<uint32_t> moved;
    std::vector<Vec3> to = mesh->vertices;
    for (uint32_t i = 0; i < mesh->vertices.size(); ++i)
        if (mesh->vertices[i].y > 2.99f && mesh->vertices[i].x > 1.99f) {
            moved.push_back(i);
            to[i].y -= 0.5f;
        }
    ASSERT_FALSE(moved.empty());
    mesh->MoveVertices(moved, to);
    wall->GetComponent<MeshCollider>()->SetSharedMesh(mesh);
    world->Step(DT);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, Vec3{10, 10, -2}, Vec3{0, -1, 0}, hit, 100));
    EXPECT_NEAR(hit.point.y, 3.75f, 0.01f) << "the dented corner";
    check("after the dent");
}

}  // namespace
}  // namespace ct::test

namespace ct::test {
namespace {

// A box asleep on a wall's top comes down with the top when a dent lowers it, though the dent
// turns the wall from its boxes into a triangle mesh.
TEST_F(StaticMeshTest, ABodyAsleepOnAWallFollowsADentOfItsTop) {
    auto mesh = std::make_shared<Mesh>(*TownMesh("wall_window"));
    GameObject* wall = StaticMesh(mesh, {0, 0, 0});
    auto* dent = wall->AddComponent<MeshDeformer>();
    Rigidbody* box = DynamicBox({1.3f, 3.3f, 0}, {0.4f, 0.4f, 0.1f});
    Run(3);
    ASSERT_TRUE(box->IsSleeping());
    ASSERT_NEAR(box->transform().position().y, 3.2f, 0.02f);
    // The top between x = 0.6 and 2 comes down level: both its ends are 0.707 from the impact.
    dent->MakeCrater({1.3f, 3, 0}, 1.5f, 0.6f);
    float drop = 0.6f * (1 - std::sqrt(0.7f * 0.7f + 0.1f * 0.1f) / 1.5f);
    Run(2);
    EXPECT_NEAR(box->transform().position().y, 3.2f - drop, 0.03f);
}

}  // namespace
}  // namespace ct::test

namespace ct::test {
namespace {

// Overlap spheres against a wall met as its boxes: in the window short of its edges, or short of
// the face, they miss it.
TEST_F(StaticMeshTest, OverlapSpheresMeetAWallWithAWindowByItsSolid) {
    GameObject* wall = StaticMesh(TownMesh("wall_window"), {0, 0, 0});  // window x ±0.6, y 0.9..2.1
    wall->transform.SetRotation(Quat::Euler(0, 30, 0));
    world->Step(DT);
    auto at = [&](Vec3 local) { return wall->transform.TransformPoint(local); };
    struct Case {
        Vec3 centre;
        float radius;
        bool met;
    } cases[] = {
        {at({0, 1.5f, 0}), 0.55f, false}, {at({0, 1.5f, 0}), 0.65f, true},   // in the window
        {at({1.3f, 1.5f, 0.4f}), 0.25f, false}, {at({1.3f, 1.5f, 0.4f}), 0.35f, true},  // off the face
        {at({2.3f, 3.3f, 0}), 0.4f, false}, {at({2.3f, 3.3f, 0}), 0.45f, true},  // off the top corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.radius);
        bool met = false;
        for (Collider* col : Physics::OverlapSphere(*world, c.centre, c.radius)) met = met || col->gameObject() == wall;
        EXPECT_EQ(met, c.met);
    }
}

}  // namespace
}  // namespace ct::test
