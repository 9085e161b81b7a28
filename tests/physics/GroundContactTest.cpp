// Boxes and convex hulls on the terrain: they come to rest on the surface Bullet's own queries see,
// fall asleep there, are pushed out from under it, and the ground does not poke through their
// faces where it is sharper than they are.
#include "PhysicsFixture.h"

namespace ct::test {
namespace {

struct Rest {
    const char* name;
    std::function<Rigidbody*(Vec3)> make;
    float halfHeight;  // of the centre above the ground when resting flat
};

Rigidbody* HullBody(World& w, Vec3 pos, std::shared_ptr<Mesh> mesh) {
    GameObject* go = w.CreateGameObject("Hull");
    go->transform.SetPosition(pos);
    auto* mc = go->AddComponent<MeshCollider>();
    mc->SetConvex(true);
    mc->SetSharedMesh(std::move(mesh));
    return go->AddComponent<Rigidbody>();
}

class GroundContactTest : public PhysicsTest {
protected:
    // The lowest of the box's corners in the world.
    static float LowestCorner(const Transform& t, Vec3 half) {
        float low = 1e30f;
        for (int k = 0; k < 8; ++k) {
            Vec3 c{k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z};
            low = std::min(low, t.TransformPoint(c).y);
        }
        return low;
    }
    float RayGround(float x, float z) {
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(*world, Vec3{x, 40, z}, Vec3{0, -1, 0}, hit));
        return hit.point.y;
    }
};

// Dropped flat onto flat ground 5 m up: each shape kind rests on the surface, still, and asleep.
TEST_F(GroundContactTest, BodiesDroppedOnFlatGroundRestOnItAndSleep) {
    Rest cases[] = {
        {"box", [this](Vec3 p) { return DynamicBox(p, {1, 0.5f, 1}); }, 0.25f},
        {"wall panel", [this](Vec3 p) { return DynamicBox(p, {3, 0.2f, 2.5f}); }, 0.1f},
        {"hull of a cube mesh", [this](Vec3 p) { return HullBody(*world, p, Mesh::Cube({1, 0.5f, 1})); }, 0.25f},
        {"two boxes on one body", [this](Vec3 p) {
             Rigidbody* rb = DynamicBox(p, {2, 0.4f, 0.5f});
             GameObject* arm = world->CreateGameObject("Arm");
             arm->transform.SetParent(&rb->transform(), false);
             arm->transform.SetLocalPosition({0.75f, 0, 0.75f});
             arm->AddComponent<BoxCollider>()->size = {0.5f, 0.4f, 1};
             return rb;
         }, 0.2f},
    };
    MakeTerrain(65, {64, 20, 64}, 0.25f);
    std::vector<Rigidbody*> bodies;
    for (const Rest& c : cases) bodies.push_back(c.make({10.0f + 8.0f * static_cast<float>(bodies.size()), 6.5f, 20}));
    Run(5);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Vec3 p = bodies[i]->transform().position();
        EXPECT_NEAR(p.y, 5 + cases[i].halfHeight, 0.02f);
        EXPECT_NEAR(p.x, 10.0f + 8.0f * static_cast<float>(i), 0.05f) << "slid";
        EXPECT_TRUE(bodies[i]->IsSleeping());
    }
}

// Terrain with 2 m cells, flat at 5 m but for one grid point raised 1 m. The cell whose far corner
// is raised is split so that the triangle at its near corner stays flat; a small box set down there
// rests flat on it, as Bullet's own ray cast sees the ground, and stays where it was put.
TEST_F(GroundContactTest, TheSurfaceUnderABodyIsSplitAsTheRayCastsSeeIt) {
    Terrain* t = MakeTerrain(33, {64, 20, 64}, 0.25f);
    HeightGrid bump(1, 1, 0.30f);  // 6 m
    ASSERT_TRUE(t->data()->SetHeights(11, 11, bump));  // grid point (11, 11): x = z = 22 m
    // The cell from (20, 20) to (22, 22); its near triangle holds the points with u + v <= 1.
    float x = 20.5f, z = 20.5f;
    EXPECT_NEAR(RayGround(x, z), 5, 1e-3f) << "the premise: the near triangle is flat";
    Rigidbody* rb = DynamicBox({x, 5.15f, z}, {0.4f, 0.2f, 0.4f});
    Run(3);
    Vec3 p = rb->transform().position();
    EXPECT_NEAR(p.y, 5.1f, 0.01f);
    EXPECT_NEAR(p.x, x, 0.02f);
    EXPECT_NEAR(p.z, z, 0.02f);
    EXPECT_NEAR(LowestCorner(rb->transform(), {0.2f, 0.1f, 0.2f}), 5, 0.01f);
}

// A panel laid across a ridge sharper than itself (a line of grid points raised 0.6 m over flat
// ground) rests on the ridge or tips off it; the ridge never ends up inside it.
TEST_F(GroundContactTest, ARidgeDoesNotPokeThroughAPanelLaidAcrossIt) {
    struct Case {
        const char* name;
        Vec3 size;
        float yaw;
    } cases[] = {
        {"box panel across the ridge", {3, 0.2f, 2.5f}, 0},
        {"box panel askew", {3, 0.2f, 2.5f}, 35},
        {"hull panel across the ridge", {3, 0.2f, 2.5f}, -1},
    };
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);  // 1 m cells, ground at 5
    HeightGrid ridge(40, 1, 0.28f);                      // 5.6 m along z = 32, x from 12 to 51
    ASSERT_TRUE(t->data()->SetHeights(12, 32, ridge));
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) {
        Vec3 p{16.0f + 11.0f * static_cast<float>(bodies.size()), 5.9f, 32};
        Rigidbody* rb = c.yaw >= 0 ? DynamicBox(p, c.size) : HullBody(*world, p, Mesh::Cube(c.size));
        if (c.yaw > 0) rb->transform().SetRotation(Quat::Euler(0, c.yaw, 0));
        bodies.push_back(rb);
    }
    Run(4);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Transform& tr = bodies[i]->transform();
        Vec3 half = cases[i].size * 0.5f;
        // Every ridge point under the panel's face stays below the face.
        float worst = -1e30f;
        for (int x = 12; x < 52; ++x) {
            Vec3 local = tr.InverseTransformPoint({static_cast<float>(x), 5.6f, 32});
            if (std::fabs(local.x) < half.x && std::fabs(local.z) < half.z) worst = std::max(worst, local.y + half.y);
        }
        EXPECT_LT(worst, 0.03f) << "the ridge stands " << worst << " m above the panel's underside";
        EXPECT_GT(LowestCorner(tr, half), 4.97f) << "under the flat ground";
    }
}

// A box started with its middle under the ground (as a fragment made too low, or one that
// tunnelled) is pushed up onto the surface: the ground is solid under it.
TEST_F(GroundContactTest, ABodyStartedHalfUnderTheGroundEndsOnIt) {
    MakeTerrain(65, {64, 20, 64}, 0.25f);
    Rigidbody* box = DynamicBox({20, 4.8f, 20}, {1, 1, 1});
    Rigidbody* hull = HullBody(*world, {30, 4.7f, 20}, Mesh::Cube({1, 1, 1}));
    Run(3);
    EXPECT_NEAR(box->transform().position().y, 5.5f, 0.03f);
    EXPECT_NEAR(hull->transform().position().y, 5.5f, 0.03f);
}

}  // namespace
}  // namespace ct::test
