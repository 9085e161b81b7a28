/*
 * Runs small worlds past the removal time of an effect with AutoDestroy and watches Refs to see
 * what is gone and what must stay.
 */
#include <gtest/gtest.h>

#include "game/munitions/AutoDestroy.h"

namespace ct {
namespace {

constexpr float DT = 1.0f / 60.0f;

TEST(AutoDestroy, RemovesTheEffectWithItsChildrenAfterItsLifetime) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    GameObject* fx = w.CreateGameObject("Explosion");
    GameObject* smoke = w.CreateGameObject("Smoke", &fx->transform);
    fx->AddComponent<AutoDestroy>();
    Ref<GameObject> a(fx), b(smoke);
    // Running 9.9 s and then 0.2 s brackets the default lifetime of 10 s.
    w.Run(9.9f, DT);
    EXPECT_TRUE(a);
    w.Run(0.2f, DT);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST(AutoDestroy, AnEarlierRemovalWinsAndTheLateOneFindsNothing) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    GameObject* fx = w.CreateGameObject("Explosion");
    fx->AddComponent<AutoDestroy>()->destroyAfter = 5;
    Ref<GameObject> a(fx);
    w.Step(DT);
    // This removal after 2 s comes before the component's own at 5 s.
    w.Destroy(fx, 2.0f);
    w.Run(2.1f, DT);
    EXPECT_FALSE(a);
    // A new object may take the freed slot; the old removal must not touch it.
    GameObject* other = w.CreateGameObject("Other");
    Ref<GameObject> o2(other);
    // Brings the clock to about 6.1 s, past the component's time of 5 s.
    w.Run(4.0f, DT);
    EXPECT_TRUE(o2);
}

}  // namespace
}  // namespace ct
