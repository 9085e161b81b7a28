// Authored curves evaluated at set times: the three interpolations, tangents, wrap modes.
#include <gtest/gtest.h>

#include "platform/core.h"

namespace ct {
namespace {

TEST(AnimationCurve, ValuesAtSetTimes) {
    AnimationCurve fall = AnimationCurve::Linear(0, 1, 1, 0);
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 10);
    // Hermite with slopes: starts rising at 4 per unit, ends flat.
    AnimationCurve kick({{0, 0, 4, 4}, {1, 1, 0, 0}});
    AnimationCurve step({{0, 2, 0, 0, CurveInterpolation::Constant}, {1, 5, 0, 0}});
    AnimationCurve line({{0, 0, 0, 0, CurveInterpolation::Linear}, {2, 8, 0, 0}});
    AnimationCurve loop({{0, 0, 1, 1}, {1, 1, 1, 1}});
    loop.postWrapMode = CurveWrapMode::Loop;
    loop.preWrapMode = CurveWrapMode::PingPong;
    struct Case { const char* name; const AnimationCurve* c; float t; float expect; };
    const Case cases[] = {
        {"linear start", &fall, 0, 1},      {"linear middle", &fall, 0.25f, 0.75f}, {"linear end", &fall, 1, 0},
        {"clamped before", &fall, -3, 1},   {"clamped after", &fall, 7, 0},         {"ease middle", &ease, 1, 5},
        {"ease quarter", &ease, 0.5f, 1.5625f},
        {"tangent kick", &kick, 0.5f, 1.0f},
        {"constant holds", &step, 0.99f, 2}, {"constant reaches", &step, 1, 5},
        {"linear ignores tangents", &line, 0.5f, 2},
        {"loop wraps", &loop, 1.25f, 0.25f}, {"loop wraps twice", &loop, 2.5f, 0.5f},
        {"ping-pong before", &loop, -0.25f, 0.25f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.c->Evaluate(c.t), c.expect, 1e-4f) << c.name;
}

TEST(AnimationCurve, HermiteFollowsTheTangents) {
    // h(u) = h10·4 + h01 with u = 0.5: 0.125·4 + 0.5 = 1.0 (the curve overshoots towards its slope).
    AnimationCurve kick({{0, 0, 4, 4}, {1, 1, 0, 0}});
    EXPECT_NEAR(kick.Evaluate(0.5f), 1.0f, 1e-5f);
    // The slope at the start is the out-tangent.
    EXPECT_NEAR((kick.Evaluate(0.001f) - kick.Evaluate(0)) / 0.001f, 4.0f, 0.02f);
}

TEST(AnimationCurve, KeysStayInTimeOrderAndEmptyReadsZero) {
    AnimationCurve c;
    EXPECT_EQ(c.Evaluate(3), 0);
    c.AddKey(2, 20);
    c.AddKey(0, 0);
    c.AddKey(1, 10);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys[0].time, 0);
    EXPECT_EQ(c.keys[2].time, 2);
    // Keys added without tangents take the slope through their neighbours: a straight ramp.
    EXPECT_NEAR(c.Evaluate(0.5f), 5, 1e-4f);
    EXPECT_NEAR(c.Evaluate(1.5f), 15, 1e-4f);
    EXPECT_EQ(c.AddKey(1, 11), 1) << "a key at an existing time replaces it";
    EXPECT_EQ(c.length(), 3);
}

}  // namespace
}  // namespace ct
