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
    // The mesh's height under p (x and z in the mesh's own frame) from the triangle that holds it.
    static float SurfaceAt(const Mesh& m, Vec3 probe) {
        float surface = -1e9f;
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
            Vec2 p{probe.x, probe.z}, A{a.x, a.z}, B{b.x, b.z}, C{c.x, c.z};
            float den = (B.y - C.y) * (A.x - C.x) + (C.x - B.x) * (A.y - C.y);
            if (std::fabs(den) < 1e-9f) continue;
            float u = ((B.y - C.y) * (p.x - C.x) + (C.x - B.x) * (p.y - C.y)) / den;
            float v = ((C.y - A.y) * (p.x - C.x) + (A.x - C.x) * (p.y - C.y)) / den;
            if (u < -1e-4f || v < -1e-4f || u + v > 1 + 1e-4f) continue;
            surface = std::max(surface, u * a.y + v * b.y + (1 - u - v) * c.y);
        }
        return surface;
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

// A dent recomputes only what it moved; what it leaves must be what a full rebuild gives, and the
// collider must follow dents that go far past the box its tree was first made for.
TEST_F(MeshDeformerTest, RepeatedDentsMatchAFullRebuildAndTheColliderKeepsUp) {
    GameObject* go = Plate("Wall", {0, 0, 0}, Mesh::Plane(10, 40));
    auto* d = go->GetComponent<MeshDeformer>();
    world->Step(DT);
    Mesh& m = *d->deformingMesh;
    struct Dent {
        Vec3 at;
        float radius, depth;
    } dents[] = {{{0, 0, 0}, 2, 0.3f}, {{1.5f, 0, 0.5f}, 1.5f, 0.4f}, {{-3, 0, 2}, 3, 0.2f}, {{0, -0.3f, 0}, 2.5f, 3},
                 {{4.8f, 0, -4.8f}, 1, 0.5f}, {{0, -3, 0}, 1.2f, 4}};
    for (const Dent& dent : dents) {
        SCOPED_TRACE(dent.depth);
        d->MakeCrater(dent.at, dent.radius, dent.depth);
        Mesh full = *m.Clone();
        full.RecalculateNormals();
        full.RecalculateBounds();
        for (size_t i = 0; i < m.normals.size(); ++i)
            ASSERT_LT(Vec3::Distance(m.normals[i], full.normals[i]), 1e-4f) << "vertex " << i;
        EXPECT_LT(Vec3::Distance(m.bounds.min(), full.bounds.min()), 1e-5f);
        EXPECT_LT(Vec3::Distance(m.bounds.max(), full.bounds.max()), 1e-5f);
        // The collider is where the surface is, at the deepest point and off to the side.
        for (Vec3 probe : {Vec3{dent.at.x, 0, dent.at.z}, Vec3{dent.at.x + dent.radius * 0.5f, 0, dent.at.z}}) {
            if (std::fabs(probe.x) > 5 || std::fabs(probe.z) > 5) continue;
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(*world, Ray{probe + Vec3{0, 50, 0}, {0, -1, 0}}, hit));
            float surface = SurfaceAt(m, probe);
            EXPECT_NEAR(hit.point.y, surface, 2e-3f);
        }
    }
}

// A mesh whose vertices and triangles come in no helpful order: the plate's vertices shuffled,
// its triangles shuffled and each rotated, so that lowest corners and neighbours fall anywhere.
std::shared_ptr<Mesh> ShuffledPlate() {
    auto m = Mesh::Plane(6, 12);
    size_t n = m->vertices.size();
    std::vector<uint32_t> place(n);
    for (size_t i = 0; i < n; ++i) place[i] = static_cast<uint32_t>((i * 37 + 11) % n);  // 37 is prime to 169
    std::vector<Vec3> v(n);
    for (size_t i = 0; i < n; ++i) v[place[i]] = m->vertices[i];
    std::vector<uint32_t> t;
    size_t nf = m->triangles.size() / 3;
    for (size_t k = 0; k < nf; ++k) {
        size_t f = (k * 97) % nf, r = k % 3;  // 97 is prime to 288
        for (size_t c = 0; c < 3; ++c) t.push_back(place[m->triangles[3 * f + (c + r) % 3]]);
    }
    m->vertices = v;
    m->triangles = t;
    m->uv.assign(n, Vec2{});
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// What a dent keeps up to date in pieces must be what a full rebuild gives, bit for bit, on
// meshes of every kind: a sphere dented at its pole (the only vertex on the top of the box
// moves in), a cube at a corner (faces with vertices of their own), raised dents, dents that
// reach out of the box, one that moves nothing; and the collider answers rays as a collider
// freshly built from the dented mesh does.
TEST_F(MeshDeformerTest, DentsOnEveryKindOfMeshMatchAFullRebuildAndAFreshCollider) {
    struct Dent {
        Vec3 at;
        float radius, depth;
    };
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        std::vector<Dent> dents;
        bool triangleCollider = true;  // a cube that stays convex is met as a hull, tested elsewhere
    } cases[] = {
        {"sphere", Mesh::Sphere(2, 24, 16), {{{0, 2, 0}, 0.9f, 0.3f}, {{0, 1.7f, 0}, 1.2f, 0.2f}, {{2, 0, 0}, 1, -0.5f}, {{0, -2, 0}, 3, 0.4f}}},
        {"cube", Mesh::Cube({2, 2, 2}), {{{1, 1, 1}, 1.5f, 0.4f}, {{-1, 1, 0}, 2.5f, -0.3f}, {{9, 9, 9}, 1, 1}}, false},
        {"cylinder", Mesh::Cylinder(1, 3, 20), {{{1, 0, 0}, 1, 0.3f}, {{0, 1.5f, 0}, 0.8f, 0.5f}, {{0, 0, 0}, 5, 0.1f}}},
        {"shuffled plate", ShuffledPlate(), {{{0, 0, 0}, 1.5f, 0.5f}, {{2.9f, 0, -2.9f}, 1, 0.3f}, {{-1, 0.2f, 1}, 2, -0.6f}, {{0, -0.5f, 0}, 0.7f, 2}}},
    };
    float shift = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        shift += 200;  // far enough apart that no ray of one case reaches another's
        GameObject* go = Plate(c.name, {shift, 0, 0}, c.mesh);
        world->Step(DT);
        auto* d = go->GetComponent<MeshDeformer>();
        Mesh& m = *d->deformingMesh;
        for (const Dent& dent : c.dents) {
            SCOPED_TRACE(::testing::Message() << "dent at " << dent.at.x << " " << dent.at.y << " " << dent.at.z);
            d->MakeCrater(dent.at + Vec3{shift, 0, 0}, dent.radius, dent.depth);
            std::shared_ptr<Mesh> full = m.Clone();
            full->RecalculateNormals();
            full->RecalculateBounds();
            ASSERT_EQ(m.normals.size(), full->normals.size());
            for (size_t i = 0; i < m.normals.size(); ++i) ASSERT_EQ(m.normals[i], full->normals[i]) << "vertex " << i;
            EXPECT_EQ(m.bounds.center, full->bounds.center);
            EXPECT_EQ(m.bounds.extents, full->bounds.extents);
            if (!c.triangleCollider) continue;
            // A collider built from scratch on the same shape, beside it.
            float beside = 20.0f * static_cast<float>(&dent - c.dents.data() + 1);
            GameObject* fresh = world->CreateGameObject("Fresh");
            fresh->transform.SetPosition({shift, 0, beside});
            fresh->AddComponent<MeshFilter>()->SetMesh(full);
            fresh->AddComponent<MeshCollider>();
            int hits = 0;
            // Off the vertices' rows, so that no ray grazes an edge exactly.
            for (float x = -2.9863f; x <= 3; x += 0.25f)
                for (float z = -2.9711f; z <= 3; z += 0.25f)
                    for (Vec3 dir : {Vec3{0, -1, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}}) {
                        Vec3 from = Vec3{x, 0, z} - dir * 30;
                        if (dir.x != 0) from = Vec3{30, x, z};
                        RaycastHit a, b;
                        bool hitA = Physics::Raycast(*world, Ray{from + Vec3{shift, 0, 0}, dir}, a, 60);
                        bool hitB = Physics::Raycast(*world, Ray{from + Vec3{shift, 0, beside}, dir}, b, 60);
                        ASSERT_EQ(hitA, hitB) << x << " " << z;
                        if (!hitA) continue;
                        ++hits;
                        EXPECT_NEAR(a.distance, b.distance, 1e-4f) << x << " " << z;
                    }
            EXPECT_GT(hits, 20);
        }
    }
}

// The scan a dent starts with: exactly the points nearer than the radius, with their distances
// as Vec3::Distance gives them, for any count of points (the scan takes four at a time).
// A long run of dents, upwards and downwards, near and far, on a large plate whose vertex order is
// shuffled (so that runs of vertices are scattered over it) moves every vertex exactly as the
// dent's formula applied to every vertex does: looking only near the impact misses none.
TEST_F(MeshDeformerTest, DentsMoveExactlyTheVerticesTheFormulaMovesAnywhereOnTheMesh) {
    auto mesh = Mesh::Plane(20, 60);
    std::vector<uint32_t> order(mesh->vertices.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next() % i]);
    std::vector<Vec3> shuffled(order.size());
    std::vector<uint32_t> where(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        shuffled[i] = mesh->vertices[order[i]];
        where[order[i]] = static_cast<uint32_t>(i);
    }
    for (uint32_t& t : mesh->triangles) t = where[t];
    mesh->vertices = shuffled;
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    GameObject* go = Plate("Big", {0, 0, 0}, mesh);
    world->Step(DT);
    auto* d = go->GetComponent<MeshDeformer>();
    std::vector<Vec3> expected = d->displacedVertices;
    for (int k = 0; k < 60; ++k) {
        Vec3 at{static_cast<float>(next() % 2400) / 100 - 12, static_cast<float>(next() % 200) / 100 - 1,
                static_cast<float>(next() % 2400) / 100 - 12};
        float radius = 0.2f + static_cast<float>(next() % 500) / 100, depth = static_cast<float>(next() % 200) / 100 - 0.5f;
        d->MakeCrater(at, radius, depth);
        for (Vec3& v : expected) {
            float dist = Vec3::Distance(at, v);
            if (dist < radius) v.y -= depth * (1 - dist / radius);
        }
        ASSERT_EQ(d->displacedVertices, expected) << "dent " << k;
    }
}

TEST(PointsWithinTest, FindsExactlyThePointsNearerThanTheRadius) {
    std::vector<Vec3> pts;
    for (int i = 0; i < 203; ++i) pts.push_back({std::sin(i * 1.7f) * 3, std::cos(i * 0.9f) * 2, (i % 13) * 0.3f - 2});
    pts.push_back({NAN, 0, 0});
    pts.push_back({1, 0, 0});  // exactly on the radius from the origin: outside
    for (size_t count : {size_t{0}, size_t{3}, size_t{4}, size_t{17}, pts.size()})
        for (float radius : {1.0f, 2.5f, 0.0f, -1.0f, 100.0f}) {
            SCOPED_TRACE(::testing::Message() << count << " points, radius " << radius);
            std::vector<Vec3> p(pts.end() - static_cast<std::ptrdiff_t>(count), pts.end());
            std::vector<uint32_t> which;
            std::vector<float> dist;
            PointsWithin(p, {0, 0, 0}, radius, which, dist);
            std::vector<uint32_t> expect;
            for (size_t i = 0; i < p.size(); ++i)
                if (Vec3::Distance({0, 0, 0}, p[i]) < radius) expect.push_back(static_cast<uint32_t>(i));
            ASSERT_EQ(which, expect);
            ASSERT_EQ(dist.size(), which.size());
            for (size_t k = 0; k < which.size(); ++k) EXPECT_EQ(dist[k], Vec3::Distance({0, 0, 0}, p[which[k]]));
        }
}

// The lists a dent walks (each vertex's triangles and neighbours) are kept for one set of
// triangles: after the triangles change, or vertices are added, a move must give what a full
// rebuild gives, bit for bit, and a list naming a vertex the mesh does not have moves the others.
TEST(MoveVerticesTest, NormalsMatchAFullRebuildAfterTheTrianglesOrVerticesChange) {
    auto m = Mesh::Plane(6, 12);
    auto expectRebuilt = [&](const char* what) {
        SCOPED_TRACE(what);
        std::shared_ptr<Mesh> full = m->Clone();
        full->RecalculateNormals();
        full->RecalculateBounds();
        ASSERT_EQ(m->normals.size(), full->normals.size());
        for (size_t i = 0; i < m->normals.size(); ++i) ASSERT_EQ(m->normals[i], full->normals[i]) << "vertex " << i;
        EXPECT_EQ(m->bounds.center, full->bounds.center);
        EXPECT_EQ(m->bounds.extents, full->bounds.extents);
    };
    // Moves every vertex within `radius` of `at` down by `depth`, as a dent would.
    auto dent = [&](Vec3 at, float radius, float depth, std::vector<uint32_t> extra = {}) {
        std::vector<Vec3> to = m->vertices;
        std::vector<uint32_t> which;
        for (uint32_t i = 0; i < to.size(); ++i)
            if (Vec3::Distance(at, to[i]) < radius) {
                which.push_back(i);
                to[i].y -= depth;
            }
        which.insert(which.end(), extra.begin(), extra.end());
        m->MoveVertices(which, to);
    };
    dent({0, 0, 0}, 1.5f, 0.4f);
    expectRebuilt("first dent");
    // Every cell's diagonal turned the other way: other triangles around the same vertices.
    for (size_t t = 0; t + 5 < m->triangles.size(); t += 6) {
        uint32_t i0 = m->triangles[t], i2 = m->triangles[t + 1], i3 = m->triangles[t + 2], i1 = m->triangles[t + 5];
        uint32_t turned[6] = {i0, i2, i1, i1, i2, i3};
        std::copy(turned, turned + 6, m->triangles.begin() + static_cast<std::ptrdiff_t>(t));
    }
    m->RecalculateNormals();
    dent({0.5f, 0, 0.5f}, 1.5f, 0.3f);
    expectRebuilt("diagonals turned");
    // A fan of new vertices over the plate's corner, joined to the old ones.
    uint32_t n = static_cast<uint32_t>(m->vertices.size());
    for (int k = 0; k < 4; ++k) m->vertices.push_back({-3.0f + 0.4f * static_cast<float>(k), 0.5f, -3.4f});
    m->uv.resize(m->vertices.size());
    for (uint32_t k = 0; k < 3; ++k) m->triangles.insert(m->triangles.end(), {n + k, k, n + k + 1});
    m->RecalculateNormals();
    m->RecalculateBounds();
    dent({-2.6f, 0.5f, -3.2f}, 0.9f, -0.2f);
    expectRebuilt("vertices added");
    // A vertex the mesh does not have, listed after the others, is passed over.
    dent({-2.6f, 0.5f, -3.2f}, 0.9f, 0.1f, {n + 100});
    expectRebuilt("a vertex it does not have");
}

// Bodies meet the dented surface: one dropped into a dent rests on its floor, and one asleep on
// the plate when a dent opens under it wakes and settles into it (not on the surface that was).
TEST_F(MeshDeformerTest, BodiesRestOnTheDentedSurface) {
    GameObject* go = Plate("Wall", {0, 0, 0}, Mesh::Plane(10, 40));
    auto* d = go->GetComponent<MeshDeformer>();
    Rigidbody* resting = DynamicSphere({2.5f, 0.3f, 2.5f}, 0.3f, "Resting");
    world->Step(DT);
    // A sphere of radius 0.3 in a cone-shaped dent sits between 0.3 and 0.3 / cos(slope) above
    // the floor under its centre.
    auto expectOnFloor = [&](Rigidbody* rb, float deeperThan) {
        Vec3 c = rb->transform().position();
        float floor = SurfaceAt(*d->deformingMesh, c);
        EXPECT_LT(floor, deeperThan);
        EXPECT_GT(c.y - floor, 0.29f);
        EXPECT_LT(c.y - floor, 0.35f);
    };
    d->MakeCrater({-2.5f, 0, -2.5f}, 2, 1);
    Rigidbody* dropped = DynamicSphere({-2.5f, 3, -2.5f}, 0.3f, "Dropped");
    Run(3);
    SCOPED_TRACE("dropped");
    expectOnFloor(dropped, -0.8f);
    EXPECT_NEAR(resting->transform().position().y, 0.3f, 0.02f);
    ASSERT_TRUE(resting->IsSleeping());
    d->MakeCrater({2.5f, 0, 2.5f}, 2, 0.6f);
    Run(3);
    SCOPED_TRACE("resting");
    expectOnFloor(resting, -0.45f);
    // Many small dents deepen the same place frame by frame; the sphere follows the floor down.
    for (int i = 0; i < 40; ++i) {
        d->MakeCrater({2.5f, 0, 2.5f}, 2, 0.01f);
        world->Step(DT);
    }
    Run(2);
    SCOPED_TRACE("deepened");
    expectOnFloor(resting, -0.75f);
}

}  // namespace
}  // namespace ct::test
