// Mesh dents: falloff, accumulation, scale, sharing, reset, and the collider that follows.
#include "game/world/MeshDeformer.h"
#include "physics/PhysicsFixture.h"

namespace ct::test {
namespace {

class MeshDeformerTest : public PhysicsTest {
protected:
    // A flat 10 × 10 plate of 11 × 11 vertices, one per unit, at y = 0.
    GameObject* Plate(const std::string& name, Vec3 pos, std::shared_ptr<Mesh> mesh = nullptr, Vec3 scale = {1, 1, 1}) {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag("Collapsable");
        go->transform.SetPosition(pos);
        go->transform.SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->SetMesh(mesh ? mesh : Mesh::Plane(10, 10));
        go->AddComponent<MeshDeformer>();
        return go;
    }
    static int IndexOf(const Mesh& m, Vec3 v) {
        for (size_t i = 0; i < m.vertices.size(); ++i)
            if (Vec3::Distance(m.vertices[i], v) < 1e-4f) return static_cast<int>(i);
        return -1;
    }
    float RayDownAt(Vec3 p) {
        RaycastHit hit;
        if (!Physics::Raycast(*world, Ray{p + Vec3{0, 50, 0}, {0, -1, 0}}, hit)) return NAN;
        return hit.point.y;
    }
};

TEST_F(MeshDeformerTest, DentFallsOffLinearlyAndTheColliderFollows) {
    GameObject* go = Plate("Wall", {0, 0, 0});
    auto* d = go->GetComponent<MeshDeformer>();
    ASSERT_NE(go->GetComponent<MeshCollider>(), nullptr);  // required companion
    d->MakeCrater({0, 0, 0}, 4, 1);                        // before the first frame: ignored
    EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh->vertices[IndexOf(*Mesh::Plane(10, 10), {0, 0, 0})].y, 0);
    world->Step(DT);
    const Mesh& m = *d->deformingMesh;
    uint64_t version = m.version();
    d->MakeCrater({0, 0, 0}, 4, 1);
    EXPECT_FLOAT_EQ(m.vertices[IndexOf(m, {0, -1, 0})].y, -1);        // at the point: full depth
    EXPECT_FLOAT_EQ(m.vertices[IndexOf(m, {2, -0.5f, 0})].y, -0.5f);  // half the radius: half
    EXPECT_GE(IndexOf(m, {4, 0, 0}), 0);                               // at the radius: unmoved
    EXPECT_GE(IndexOf(m, {0, 0, -5}), 0);
    EXPECT_GT(m.version(), version);
    EXPECT_LT(m.bounds.min().y, -0.99f);
    EXPECT_NEAR(RayDownAt({0, 0, 0}), -1, 1e-3);
    EXPECT_NEAR(RayDownAt({2, 0, 0}), -0.5f, 1e-3);
    // Dents accumulate: the distance is measured to the displaced vertex (now 1 below the point).
    d->MakeCrater({0, 0, 0}, 4, 1);
    EXPECT_FLOAT_EQ(d->displacedVertices[IndexOf(*Mesh::Plane(10, 10), {0, 0, 0})].y, -1 - 0.75f);
    // A negative depth raises.
    d->MakeCrater({4, 0, 4}, 2, -1);
    EXPECT_FLOAT_EQ(d->displacedVertices[IndexOf(*Mesh::Plane(10, 10), {4, 0, 4})].y, 1);
}

TEST_F(MeshDeformerTest, ZeroRadiusMovesNothingButRefreshes) {
    GameObject* go = Plate("Wall", {0, 0, 0});
    auto* d = go->GetComponent<MeshDeformer>();
    world->Step(DT);
    std::vector<Vec3> before = d->deformingMesh->vertices;
    uint64_t version = d->deformingMesh->version();
    auto* mc = go->GetComponent<MeshCollider>();
    mc->sharedMesh = nullptr;
    d->MakeCrater({0, 0, 0}, 0, 1);
    d->MakeCrater({0, 0, 0}, -3, 1);
    EXPECT_EQ(d->deformingMesh->vertices, before);
    EXPECT_GT(d->deformingMesh->version(), version);
    EXPECT_EQ(mc->sharedMesh, d->deformingMesh);
}

TEST_F(MeshDeformerTest, ObjectsSharingAMeshDentIndependently) {
    std::shared_ptr<Mesh> shared = Mesh::Plane(10, 10);
    GameObject* a = Plate("A", {0, 0, 0}, shared);
    GameObject* b = Plate("B", {20, 0, 0}, shared);
    world->Step(DT);
    a->GetComponent<MeshDeformer>()->MakeCrater({0, 0, 0}, 3, 1);
    EXPECT_EQ(shared->vertices, Mesh::Plane(10, 10)->vertices);
    EXPECT_EQ(b->GetComponent<MeshDeformer>()->deformingMesh->vertices, Mesh::Plane(10, 10)->vertices);
    EXPECT_NE(a->GetComponent<MeshFilter>()->sharedMesh, b->GetComponent<MeshFilter>()->sharedMesh);
    EXPECT_NEAR(RayDownAt({20, 0, 0}), 0, 1e-4);
    EXPECT_NEAR(RayDownAt({0, 0, 0}), -1, 1e-3);
}

TEST_F(MeshDeformerTest, ScaledObjectsDentInTheirOwnUnits) {
    GameObject* go = Plate("Big", {0, 0, 0}, nullptr, {2, 2, 2});
    auto* d = go->GetComponent<MeshDeformer>();
    world->Step(DT);
    d->MakeCrater({0, 0, 0}, 1, 1);  // reaches 2 world units, moves 2 world units down
    const Mesh& m = *d->deformingMesh;
    EXPECT_NEAR(go->transform.TransformPoint(m.vertices[IndexOf(m, {0, -1, 0})]).y, -2, 1e-4);
    Vec3 edge = go->transform.TransformPoint(m.vertices[IndexOf(m, {1, 0, 0})]);
    EXPECT_NEAR(edge.x, 2, 1e-4);
    EXPECT_NEAR(edge.y, 0, 1e-4);
    EXPECT_NEAR(RayDownAt({0, 0, 0}), -2, 1e-3);
}

TEST_F(MeshDeformerTest, ResetMeshRestoresTheFirstFrameShapeAndCollider) {
    GameObject* go = Plate("Wall", {0, 0, 0});
    auto* d = go->GetComponent<MeshDeformer>();
    world->Step(DT);
    std::vector<Vec3> first = d->deformingMesh->vertices;
    for (int i = 0; i < 3; ++i) d->MakeCrater({i * 1.0f, 0, 0}, 3, 0.7f);
    ASSERT_LT(RayDownAt({1, 0, 0}), -0.5f);
    d->ResetMesh();
    EXPECT_EQ(d->deformingMesh->vertices, first);
    EXPECT_EQ(d->originalVertices, first);
    EXPECT_NEAR(RayDownAt({1, 0, 0}), 0, 1e-4);
    EXPECT_NEAR(d->deformingMesh->bounds.extents.y, 0, 1e-6);
}

}  // namespace
}  // namespace ct::test
