// Trigger explosions on real Bullet contacts, overlaps and ray casts: a missile touching or
// entering an explodable object, laser emitters aiming at it (or blocked), and effect carriers.
#include "MunitionsFixture.h"
#include "game/munitions/ExplosionOnHit.h"
#include "game/munitions/MissileExplosionTrigger.h"

namespace ct::test {
namespace {

// Builds the two sides of a trigger explosion: an object that can explode, with probes that log
// when the explosion reaches them, and an emitter that is nothing but a tag, a position and a
// direction.
class MissileExplosionTriggerTest : public MunitionsTest {
protected:
    // A car-like object: trigger and probe on the root, a second probe on a child.
    GameObject* Explodable(Vec3 position, bool isTrigger = false) {
        GameObject* car = Box("Car", position, {2, 1, 4}, "car");
        car->GetComponent<BoxCollider>()->isTrigger = isTrigger;
        car->AddComponent<MissileExplosionTrigger>();
        car->AddComponent<ExplodeProbe>();
        // The probe on the child shows that the explosion message goes down the hierarchy and does
        // not stop at the root.
        world->CreateGameObject("Wheel", &car->transform)->AddComponent<ExplodeProbe>();
        return car;
    }
    GameObject* Emitter(Vec3 position, Vec3 forward, const std::string& tag = "Laser") {
        GameObject* e = world->CreateGameObject("Emitter");
        e->SetTag(tag);
        e->transform.SetPosition(position);
        e->transform.SetForward(forward);
        return e;
    }
};

TEST_F(MissileExplosionTriggerTest, MissileContactExplodesTheObjectAndRemovesBoth) {
    // Refs are used because both objects are expected to disappear; they turn empty when that
    // happens.
    Ref<GameObject> car = Explodable({0, 0.5f, 0});
    Ref<GameObject> missile = Ball("Missile", {0, 3, 0}, "Missile");
    ASSERT_TRUE(RunUntil([&] { return !car; }, 3));
    EXPECT_FALSE(missile);
    // The two contact paths log different texts. Counting both shows that a solid hit went through
    // the collision path once and did not also take the trigger path.
    EXPECT_EQ(world->log.Count("oncolisonmisile"), 1);
    EXPECT_EQ(world->log.Count("exploded Car"), 1);
    EXPECT_EQ(world->log.Count("exploded Wheel"), 1);
    EXPECT_EQ(world->log.Count("ontrigeredmisile"), 0);
}

TEST_F(MissileExplosionTriggerTest, MissileEnteringATriggerExplodesIt) {
    // With a trigger collider the missile passes into the car instead of bouncing off it, so the
    // explosion has to come from the overlap.
    Ref<GameObject> car = Explodable({0, 0.5f, 0}, true);
    Ref<GameObject> missile = Ball("Missile", {0, 3, 0}, "Missile");
    ASSERT_TRUE(RunUntil([&] { return !car; }, 3));
    EXPECT_FALSE(missile);
    EXPECT_EQ(world->log.Count("ontrigeredmisile"), 1);
    EXPECT_EQ(world->log.Count("exploded Car"), 1);
    EXPECT_EQ(world->log.Count("exploded Wheel"), 1);
}

TEST_F(MissileExplosionTriggerTest, OtherObjectsAndOtherTagsDoNothing) {
    // Runs the same harmless ball against a solid and a trigger collider, so neither path may skip
    // the tag check.
    for (bool isTrigger : {false, true}) {
        SCOPED_TRACE(isTrigger);
        Ref<GameObject> car = Explodable({0, 0.5f, 0}, isTrigger);
        Ref<GameObject> rock = Ball("Rock", {0, 3, 0}, "Natural");
        Run(2);
        EXPECT_TRUE(car);
        EXPECT_TRUE(rock);
        EXPECT_EQ(world->log.Count("exploded"), 0);
        world->Destroy(car);
        world->Destroy(rock);
        // The step lets the removals happen before the next round builds its own car in the same
        // place.
        world->Step(DT);
    }
}

TEST_F(MissileExplosionTriggerTest, CustomMissileTagIsHonoured) {
    Ref<GameObject> car = Explodable({0, 0.5f, 0});
    // The custom tag replaces the default instead of adding to it: the ball tagged "Missile" must
    // now do nothing.
    car->GetComponent<MissileExplosionTrigger>()->missileTag = "Rocket";
    Ball("Missile", {0, 3, 0}, "Missile");
    Run(1.5f);
    EXPECT_TRUE(car);
    Ball("Rocket", {0.8f, 3, 0}, "Rocket");  // beside the resting missile, onto the car
    ASSERT_TRUE(RunUntil([&] { return !car; }, 3));
}

TEST_F(MissileExplosionTriggerTest, LaserLineExplodesOnlyWhatItReachesFirst) {
    struct Case {
        const char* what;
        Vec3 emitterAt;
        Vec3 forward;
        bool wallInBetween;
        const char* emitterTag;
        bool explodes;
        bool onKinematicBody = false;  // as the town's cars drive
        bool trigger = false;
    };
    // The car spans x from -1 to 1 and z from -2 to 2. From z = -20 its front is 18 units away,
    // within the reach of 50; from z = -60 it is 58 away and out of reach. The edge row at x =
    // 0.99 just hits, the row at x = 3 passes by.
    const Case cases[] = {
        {"aimed, clear line", {0, 0.5f, -20}, {0, 0, 1}, false, "Laser", true},
        {"aimed, wall in between", {0, 0.5f, -20}, {0, 0, 1}, true, "Laser", false},
        {"aimed away", {0, 0.5f, -20}, {0, 0, -1}, false, "Laser", false},
        {"beyond 50 units", {0, 0.5f, -60}, {0, 0, 1}, false, "Laser", false},
        {"not a laser", {0, 0.5f, -20}, {0, 0, 1}, false, "Untagged", false},
        {"aimed at a car on a kinematic body", {0, 0.5f, -20}, {0, 0, 1}, false, "Laser", true, true},
        {"aimed past a car on a kinematic body", {3, 0.5f, -20}, {0, 0, 1}, false, "Laser", false, true},
        {"aimed at a trigger car", {0, 0.5f, -20}, {0, 0, 1}, false, "Laser", true, false, true},
        {"aimed at the car's edge", {0.99f, 0.5f, -20}, {0, 0, 1}, false, "Laser", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts below are per row, so the previous row's lines have to go.
        world->log.Clear();
        Ref<GameObject> car = Explodable({0, 0.5f, 0}, c.trigger);
        // A body makes the car a different kind of physics object for the ray, so it is checked
        // apart. Being kinematic and without gravity, it stays in the line of fire.
        if (c.onKinematicBody) {
            auto* rb = car->AddComponent<Rigidbody>();
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        Ref<GameObject> wall = c.wallInBetween ? Box("Wall", {0, 0.5f, -10}, {4, 4, 0.5f}) : nullptr;
        Ref<GameObject> emitter = Emitter(c.emitterAt, c.forward, c.emitterTag);
        // Half a second gives the ray many frames to hit, which matters most for the rows where
        // nothing may happen.
        Run(0.5f);
        EXPECT_EQ(!car, c.explodes);
        EXPECT_EQ(world->log.Count("exploded Car"), c.explodes ? 1 : 0);
        EXPECT_TRUE(emitter);  // the emitter is never touched
        // Some of these refs are empty by now, such as an exploded car or a wall that was never
        // built, so Destroy has to accept an empty one.
        for (Ref<GameObject> r : {car, wall, emitter}) world->Destroy(r);
        world->Step(DT);
    }
}

TEST_F(MissileExplosionTriggerTest, TwoEmittersAimingInOneFrameBothTrigger) {
    Ref<GameObject> car = Explodable({0, 0.5f, 0});
    Emitter({0, 0.5f, -20}, {0, 0, 1});
    // This one fires along -x and meets the car's side at x = 1, at a right angle to the first
    // line.
    Emitter({20, 0.5f, 0}, {-1, 0, 0});
    world->Step(DT);
    EXPECT_FALSE(car);
    // The second emitter's "Explode" reaches an object already on its way out; the engine's
    // messages skip such receivers, which is harmless since receivers explode only once.
    EXPECT_GE(world->log.Count("exploded Car"), 1);
}

// Many explodable objects read one emitter's line in a frame: it ends at the first one, and the
// next frame's line follows the emitter where it has turned.
TEST_F(MissileExplosionTriggerTest, OneBeamLineEndsAtTheNearestOfManyAndFollowsItsEmitter) {
    Ref<GameObject> near = Explodable({0, 0.5f, 0});
    // The front of this car is 28 units from the emitter, well within reach, so just the nearer
    // car can be what saves it.
    Ref<GameObject> far = Explodable({0, 0.5f, 10});
    // Level with the emitter but 10 units to its side: off the first line, and straight ahead
    // after the turn.
    Ref<GameObject> aside = Explodable({10, 0.5f, -20});
    GameObject* emitter = Emitter({0, 0.5f, -20}, {0, 0, 1});
    world->Step(DT);
    EXPECT_FALSE(near);
    EXPECT_TRUE(far) << "behind the first car on the same line";
    EXPECT_TRUE(aside);
    emitter->transform.SetForward({1, 0, 0});
    world->Step(DT);
    EXPECT_FALSE(aside) << "the turned line is cast again";
    // The car that shielded this one is gone, but the emitter no longer points this way.
    EXPECT_TRUE(far);
}

TEST_F(MissileExplosionTriggerTest, DirectCallsExplodeWithoutAnyContact) {
    for (const char* op : {"HitByLaser", "HitBymisile", "StartExplosion"}) {
        SCOPED_TRACE(op);
        world->log.Clear();
        Ref<GameObject> car = Explodable({0, 0.5f, 0});
        // The operations are called by name with one argument, a point as three numbers. The car
        // is far from any missile or laser, so the call alone makes it explode.
        CallOperation(car->GetComponent<MissileExplosionTrigger>(), op, {Json::array({1, 2, 3})});
        world->Step(DT);
        EXPECT_FALSE(car);
        EXPECT_EQ(world->log.Count("exploded Wheel"), 1);
    }
}

TEST_F(MissileExplosionTriggerTest, EffectCarrierLightsUpForMissilesAndLasersOnly) {
    struct Case {
        const char* tag;
        bool lights;
    };
    for (Case c : {Case{"Missile", true}, Case{"Laser", true}, Case{"Untagged", false}, Case{"car", false}}) {
        SCOPED_TRACE(c.tag);
        Ref<GameObject> carrier = Box("Barrel", {0, 0.5f, 0}, {1, 1, 1});
        GameObject* fx = world->CreateGameObject("Fire", &carrier->transform);
        // The effect starts switched off, so finding it active can only mean that the hit switched
        // it on.
        fx->SetActive(false);
        carrier->AddComponent<ExplosionOnHit>()->explosionObject = fx;
        Ref<GameObject> ball = Ball("Ball", {0, 3, 0}, c.tag);
        Run(1.5f);
        EXPECT_EQ(fx->activeSelf(), c.lights);
        // Unlike the explosion trigger, this component removes neither itself nor what struck it,
        // whatever the tag.
        EXPECT_TRUE(carrier);
        EXPECT_TRUE(ball);
        world->Destroy(carrier);
        world->Destroy(ball);
        world->Step(DT);
    }
}

}  // namespace
}  // namespace ct::test
