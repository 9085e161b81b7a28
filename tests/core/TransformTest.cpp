#include <gtest/gtest.h>

#include "Recorder.h"

namespace ct::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, ParentChangesWithAndWithoutKeepingWorldPlacement) {
    World w(QuietWorld());
    GameObject* p = w.CreateGameObject("p");
    p->transform.SetPosition({10, 0, 0});
    p->transform.SetRotation(Quat::Euler(0, 90, 0));
    p->transform.SetLocalScale({2, 2, 2});
    GameObject* c = w.CreateGameObject("c");
    c->transform.SetPosition({10, 0, 5});
    c->transform.SetParent(&p->transform, true);
    ExpectNear(c->transform.position(), {10, 0, 5});
    ExpectNear(c->transform.localPosition(), {-2.5f, 0, 0});  // yaw 90 turns +Z to +X
    ExpectNear(c->transform.lossyScale(), {1, 1, 1});
    GameObject* d = w.CreateGameObject("d");
    d->transform.SetPosition({1, 0, 0});
    d->transform.SetParent(&p->transform, false);
    ExpectNear(d->transform.localPosition(), {1, 0, 0});
    ExpectNear(d->transform.position(), {10, 0, -2});
    ExpectNear(p->transform.InverseTransformPoint(d->transform.position()), {1, 0, 0});
    ExpectNear(p->transform.forward(), {1, 0, 0});
    ExpectNear(p->transform.right(), {0, 0, -1});
    EXPECT_EQ(p->transform.GetChild(0), &c->transform);
    EXPECT_EQ(p->transform.Find("d"), &d->transform);
    // A parent inside one's own subtree is refused.
    p->transform.SetParent(&c->transform);
    EXPECT_EQ(p->transform.parent(), nullptr);
}

// A part that is switched off does not follow its parent's moves (nobody mirrors it then); when
// it is switched on it counts as moved, so that whoever mirrors it takes its place anew, and from
// then on it follows every move again.
TEST(Transform, APartSwitchedOffIsMarkedMovedWhenItComesOn) {
    World w(QuietWorld());
    GameObject* car = w.CreateGameObject("car");
    GameObject* wreck = w.CreateGameObject("wreck");
    GameObject* flames = w.CreateGameObject("flames");
    wreck->transform.SetParent(&car->transform, false);
    flames->transform.SetParent(&wreck->transform, false);
    wreck->SetActive(false);
    uint64_t wreckSeen = wreck->transform.version(), flamesSeen = flames->transform.version();
    wreck->transform.hasChanged = flames->transform.hasChanged = false;
    car->transform.SetPosition({5, 0, 0});
    car->transform.SetPosition({9, 0, 0});
    ExpectNear(flames->transform.position(), {9, 0, 0});  // places are read live all the same
    wreck->SetActive(true);
    EXPECT_NE(wreck->transform.version(), wreckSeen);
    EXPECT_NE(flames->transform.version(), flamesSeen);
    EXPECT_TRUE(wreck->transform.hasChanged);
    EXPECT_TRUE(flames->transform.hasChanged);
    flamesSeen = flames->transform.version();
    car->transform.SetPosition({12, 0, 0});
    EXPECT_NE(flames->transform.version(), flamesSeen);
}

// World placements are remembered between reads; every move of the object or of an ancestor, a
// switch off and on, and a change of parent shows at the next read, exactly as worked out anew.
TEST(Transform, AWorldPlacementReadAgainFollowsEveryChangeInBetween) {
    World w(QuietWorld());
    GameObject* rig = w.CreateGameObject("rig");
    GameObject* ring = w.CreateGameObject("ring");
    GameObject* beam = w.CreateGameObject("beam");
    ring->transform.SetParent(&rig->transform, false);
    beam->transform.SetParent(&ring->transform, false);
    beam->transform.SetLocalPosition({0, 0, 2});
    rig->transform.SetPosition({1, 0, 0});
    ExpectNear(beam->transform.position(), {1, 0, 2});
    ExpectNear(beam->transform.forward(), {0, 0, 1});
    rig->transform.SetRotation(Quat::Euler(0, 90, 0));  // yaw 90 turns +Z to +X
    ExpectNear(beam->transform.position(), {3, 0, 0});
    ExpectNear(beam->transform.forward(), {1, 0, 0});
    ring->transform.SetLocalRotation(Quat::Euler(0, 90, 0));
    ExpectNear(beam->transform.forward(), {0, 0, -1});
    // Switched off, the beam misses its ancestors' moves (no version change) but reads them.
    ring->SetActive(false);
    rig->transform.SetPosition({5, 0, 0});
    ExpectNear(beam->transform.position(), {5, 0, -2});
    rig->transform.SetRotation(Quat::Identity());
    ExpectNear(beam->transform.position(), {7, 0, 0});
    ring->SetActive(true);
    ExpectNear(beam->transform.position(), {7, 0, 0});
    ExpectNear(beam->transform.forward(), {1, 0, 0});
    beam->transform.SetParent(nullptr, false);
    ExpectNear(beam->transform.position(), {0, 0, 2});
    beam->transform.SetParent(&ring->transform, true);
    ExpectNear(beam->transform.position(), {0, 0, 2});
    ring->transform.SetLocalPosition({0, 3, 0});
    ExpectNear(beam->transform.position(), {0, 3, 2});
    // The same answers as a chain walked from scratch, to the bit.
    Vec3 p = beam->transform.position();
    Vec3 fresh = beam->transform.parent()->TransformPoint(beam->transform.localPosition());
    EXPECT_EQ(p.x, fresh.x);
    EXPECT_EQ(p.y, fresh.y);
    EXPECT_EQ(p.z, fresh.z);
}

// Points carried through a chain of turned, unevenly scaled parents (which shears the space below
// them) land where the chain's matrices put them, and come back; a level scaled to nothing keeps
// the matrix answer.
TEST(Transform, PointsThroughAShearingChainMatchItsMatrices) {
    World w(QuietWorld());
    GameObject* a = w.CreateGameObject("a");
    a->transform.SetLocalPosition({3, -1, 2});
    a->transform.SetLocalRotation(Quat::Euler(10, 35, -20));
    a->transform.SetLocalScale({2, 0.5f, 1.5f});
    GameObject* b = w.CreateGameObject("b", &a->transform);
    b->transform.SetLocalPosition({-1, 4, 0.5f});
    b->transform.SetLocalRotation(Quat::Euler(-40, 5, 60));
    b->transform.SetLocalScale({0.7f, 3, -1});
    GameObject* c = w.CreateGameObject("c", &b->transform);
    c->transform.SetLocalPosition({0.25f, -2, 1});
    c->transform.SetLocalRotation(Quat::Euler(0, -90, 15));
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-5, 0.5f, 7}}) {
        Vec3 viaMatrix = c->transform.localToWorldMatrix().MultiplyPoint3x4(p);
        ExpectNear(c->transform.TransformPoint(p), viaMatrix, 1e-4f * (1 + viaMatrix.Magnitude()));
        ExpectNear(c->transform.InverseTransformPoint(viaMatrix), p, 1e-4f * (1 + p.Magnitude()));
        ExpectNear(c->transform.InverseTransformPoint(p), c->transform.worldToLocalMatrix().MultiplyPoint3x4(p), 1e-3f);
    }
    ExpectNear(c->transform.position(), b->transform.localToWorldMatrix().MultiplyPoint3x4({0.25f, -2, 1}), 1e-4f * 10);
    b->transform.SetLocalScale({0, 1, 1});
    Vec3 q{1, 2, 3};
    ExpectNear(c->transform.InverseTransformPoint(q), c->transform.worldToLocalMatrix().MultiplyPoint3x4(q), 0);
}

TEST(Maths, EulerRoundTripAndConventions) {
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{-45, 170, 5}, Vec3{80, 0, 0}, Vec3{0, 270, 0}}) {
        Quat q = Quat::Euler(e);
        Quat back = Quat::Euler(q.EulerAngles());
        EXPECT_GT(std::fabs(Quat::Dot(q, back)), 0.9999f) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), {0, -1, 0});  // pitch down
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
}

TEST(Maths, LookRotationIncludingParallelUp) {
    ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Up(), {0, 1, 0});
    // Straight down with the default up hint: the forward is still honoured.
    ExpectNear(Quat::LookRotation({0, -1, 0}) * Vec3::Forward(), {0, -1, 0});
    ExpectNear(Quat::LookRotation({0, 5, 0}) * Vec3::Forward(), {0, 1, 0});
    EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
}

TEST(Maths, TowardsAndInterpolation) {
    ExpectNear(Vec3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    ExpectNear(Vec3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Quat::Angle(a, Quat::RotateTowards(a, b, 30)), 30.0f, 1e-2f);
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, b, 0.5f)), 45.0f, 1e-2f);
    ExpectNear(Vec3::Slerp({1, 0, 0}, {0, 0, 1}, 0.5f), {0.70710f, 0, 0.70710f});
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
    ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint({5, 6, 7})), {5, 6, 7}, 1e-3f);
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
}

}  // namespace
}  // namespace ct::test
