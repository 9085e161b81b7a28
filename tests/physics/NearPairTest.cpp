// Pairs whose boxes overlap are settled by cheap tests before Bullet's exact one: two convex pieces
// by boxes fitted to them in their own frames, a piece against a mesh by the triangles near it.
// Neither may drop a pair that touches: each pose is held to Bullet's own distance between the two.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>

#include "PhysicsFixture.h"

namespace ct::test {
namespace {

struct Entries : Component {
    int collisions = 0;
    void OnCollisionEnter(const Collision&) override { ++collisions; }
};

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
btTransform Bt(Vec3 p, Quat q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p)); }

// Bullet's distance between two convex shapes (negative: how deep they overlap).
float Distance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector gjk(&a, &b, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = ta;
    in.m_transformB = tb;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    return out.m_hasResult ? out.m_distance : 1e30f;
}

bool BoxesOverlap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb) {
    btVector3 amin, amax, bmin, bmax;
    a.getAabb(ta, amin, amax);
    b.getAabb(tb, bmin, bmax);
    return TestAabbAgainstAabb2(amin, amax, bmin, bmax);
}

// A random thin piece, as debris is: a plate, a plank or a beam.
Vec3 PieceSize(Random& r) {
    Vec3 s{r.Range(0.6f, 3.0f), r.Range(0.05f, 0.3f), r.Range(0.4f, 2.0f)};
    if (r.Value() < 0.3f) s.z = r.Range(0.05f, 0.3f);
    return s;
}
Quat AnyTurn(Random& r) { return Quat::AngleAxis(r.Range(0.0f, 360.0f), r.OnUnitSphere()); }

// How a trial came out, against Bullet's distance: clear overlaps must be met, clear gaps not
// (a band of 2 cm around touching is left out: there the two tests may round differently).
struct Tally {
    int touching = 0, apartWithBoxesOverlapping = 0;
    void Check(float distance, bool boxesOverlap, bool met, int trial) {
        if (distance < -0.02f) {
            ++touching;
            EXPECT_TRUE(met) << "trial " << trial << ": the pieces overlap by " << -distance << " and no contact was reported";
        } else if (distance > 0.02f) {
            if (boxesOverlap) ++apartWithBoxesOverlapping;
            EXPECT_FALSE(met) << "trial " << trial << ": the pieces are " << distance << " apart and a contact was reported";
        }
    }
};

TEST_F(PhysicsTest, ConvexPiecesInAnyPoseMeetExactlyWhenTheyTouch) {
    Physics::SetGravity(*world, {});
    Random r(7);
    Tally tally;
    for (int trial = 0; trial < 300; ++trial) {
        Vec3 sa = PieceSize(r), sb = PieceSize(r);
        Rigidbody* a = DynamicBox({0, 0, 0}, sa, 1, "A");
        auto* heard = a->gameObject()->AddComponent<Entries>();
        // Every other piece is a convex mesh (a hull), as a freed house part is; the rest boxes.
        bool hull = trial % 2 == 1;
        GameObject* bo = world->CreateGameObject("B");
        if (hull) {
            bo->transform.SetLocalScale(sb);
            bo->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube());
            bo->AddComponent<MeshCollider>()->convex = true;
        } else {
            bo->AddComponent<BoxCollider>()->size = sb;
        }
        bo->AddComponent<Rigidbody>();
        Quat qa = AnyTurn(r), qb = AnyTurn(r);
        btBoxShape shapeA(Bt(sa * 0.5f)), shapeB(Bt(sb * 0.5f));
        shapeA.setMargin(0.001f);
        shapeB.setMargin(0.001f);
        btTransform ta = Bt({0, 0, 0}, qa);
        // B along a random direction from A, where Bullet puts it a set distance from A, within a
        // few centimetres of touching either way: the cases a shortcut would get wrong.
        Vec3 dir = r.OnUnitSphere();
        float target = r.Range(-0.1f, 0.1f);
        float lo = 0, hi = (sa.Magnitude() + sb.Magnitude()) * 0.5f + 0.2f;
        for (int i = 0; i < 40; ++i) {
            float mid = (lo + hi) * 0.5f;
            (Distance(shapeA, ta, shapeB, Bt(dir * mid, qb)) < target ? lo : hi) = mid;
        }
        Vec3 pb = dir * ((lo + hi) * 0.5f);
        a->transform().SetPositionAndRotation({0, 0, 0}, qa);
        bo->transform.SetPositionAndRotation(pb, qb);
        world->Step(DT);

        btTransform tb = Bt(pb, qb);
        tally.Check(Distance(shapeA, ta, shapeB, tb), BoxesOverlap(shapeA, ta, shapeB, tb), heard->collisions > 0, trial);
        world->Destroy(a->gameObject());
        world->Destroy(bo);
        world->Step(DT);
    }
    // Both kinds of case came up often enough to mean something.
    EXPECT_GT(tally.touching, 50);
    EXPECT_GT(tally.apartWithBoxesOverlapping, 50);
}

TEST_F(PhysicsTest, APieceNearAMeshInAnyPoseMeetsItExactlyWhenItTouches) {
    Physics::SetGravity(*world, {});
    // A rumpled sheet, as a dented wall is: no two neighbouring triangles in one plane, and seen
    // as triangles rather than as one convex solid.
    std::shared_ptr<Mesh> sheet = Mesh::Plane(8, 8);
    for (Vec3& v : sheet->vertices) v.y = 0.3f * std::sin(v.x * 1.3f) * std::cos(v.z * 0.9f);
    sheet->RecalculateNormals();
    sheet->RecalculateBounds();
    sheet->MarkChanged();
    GameObject* wall = world->CreateGameObject("Sheet");
    wall->AddComponent<MeshFilter>()->SetMesh(sheet);
    wall->AddComponent<MeshCollider>();
    Rigidbody* piece = DynamicBox({0, 30, 0}, {1, 1, 1}, 1, "Piece");
    auto* heard = piece->gameObject()->AddComponent<Entries>();
    world->Step(DT);

    std::vector<std::unique_ptr<btTriangleShape>> triangles;
    for (size_t i = 0; i + 2 < sheet->triangles.size(); i += 3) {
        triangles.push_back(std::make_unique<btTriangleShape>(Bt(sheet->vertices[sheet->triangles[i]]),
                                                              Bt(sheet->vertices[sheet->triangles[i + 1]]),
                                                              Bt(sheet->vertices[sheet->triangles[i + 2]])));
        triangles.back()->setMargin(0);
    }
    Random r(11);
    Tally tally;
    for (int trial = 0; trial < 300; ++trial) {
        Vec3 size = PieceSize(r);
        auto* box = piece->gameObject()->GetComponent<BoxCollider>();
        box->size = size;
        Quat q = AnyTurn(r);
        Vec3 p{r.Range(-2.5f, 2.5f), r.Range(-0.6f, 0.9f), r.Range(-2.5f, 2.5f)};
        piece->transform().SetPositionAndRotation(p, q);
        piece->velocity = {};
        piece->angularVelocity = {};
        int before = heard->collisions;
        world->Step(DT);

        btBoxShape shape(Bt(size * 0.5f));
        shape.setMargin(0.001f);
        btTransform t = Bt(p, q);
        float nearest = 1e30f;
        bool overlap = false;
        for (const auto& tri : triangles) {
            if (!BoxesOverlap(shape, t, *tri, btTransform::getIdentity())) continue;
            overlap = true;
            nearest = std::min(nearest, Distance(shape, t, *tri, btTransform::getIdentity()));
        }
        tally.Check(nearest, overlap, heard->collisions > before, trial);
        // Away from the sheet, so that the next pose is a new entry.
        piece->transform().SetPosition({0, 30, 0});
        world->Step(DT);
    }
    EXPECT_GT(tally.touching, 40);
    EXPECT_GT(tally.apartWithBoxesOverlapping, 30);
}

}  // namespace
}  // namespace ct::test
