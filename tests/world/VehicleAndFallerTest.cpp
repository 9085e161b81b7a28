// Cars: the one-time explosion and its timing, the waypoint loop, the input-driven body; the two
// kinematic fallers; a part ignoring its parent's collider.
#include "game/world/CarController.h"
#include "game/world/CarExplodable.h"
#include "game/world/CarPathFollower.h"
#include "game/world/IgnoreParentCollision.h"
#include "game/world/KinematicGravity.h"
#include "game/world/KinematicWithGravity.h"
#include "physics/PhysicsFixture.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render.h"

namespace ct::test {
namespace {

// Supplies a complete car for the explosion tests; the path, driving and falling tests build their
// own smaller objects.
class VehicleTest : public PhysicsTest {
protected:
    // Without effects, explosion and fire are null and the CarExplodable has neither effects nor
    // sounds assigned.
    struct Car {
        GameObject* go;
        CarExplodable* ex;
        GameObject* explosion;
        GameObject* fire;
    };
    Car MakeCar(bool effects) {
        GameObject* go = world->CreateGameObject("Car");
        go->SetTag("car");
        // Inactive until every component and effect is in place, so that nothing wakes half
        // configured.
        go->SetActive(false);
        go->transform.SetPosition({5, 0, 5});
        go->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube());
        go->AddComponent<MeshRenderer>();
        go->AddComponent<BoxCollider>();
        go->AddComponent<Rigidbody>()->useGravity = false;
        GameObject* wheel = world->CreateGameObject("Wheel", &go->transform);
        // A renderer on a child, so hiding the car has to reach below its root.
        wheel->AddComponent<MeshRenderer>();
        auto* ex = go->AddComponent<CarExplodable>();
        GameObject* explosion = nullptr;
        GameObject* fire = nullptr;
        if (effects) {
            explosion = world->CreateGameObject("Explosion", &go->transform);
            explosion->transform.SetLocalPosition({0, 1, 0});
            // With automatic play off, a playing system later can only have been started by the
            // explosion.
            explosion->AddComponent<ParticleSystem>()->playOnAwake = false;
            explosion->SetActive(false);
            fire = world->CreateGameObject("Fire", &go->transform);
            fire->SetActive(false);
            ex->explosionEffect = explosion;
            ex->fireEffect = fire;
            ex->explosionSound = AudioClip::Create("boom", std::vector<float>(4410, 0.1f), 1, 44100);
            // 4410 samples at 44100 Hz last 0.1 s.
            ex->fireLoopSound = AudioClip::Create("fire", std::vector<float>(4410, 0.1f), 1, 44100);
        }
        go->SetActive(true);
        return {go, ex, explosion, fire};
    }
};

TEST_F(VehicleTest, ExplodesOnceHidesAndIsDeactivatedAfterTheDelay) {
    Car car = MakeCar(true);
    world->Step(DT);
    auto* fireSource = car.ex->fireAudioSource.get();
    ASSERT_NE(fireSource, nullptr);
    EXPECT_TRUE(fireSource->loop);
    EXPECT_FALSE(fireSource->playOnAwake);
    EXPECT_FLOAT_EQ(fireSource->volume, 0.6f);
    EXPECT_EQ(fireSource->spatialBlend, 0);
    EXPECT_EQ(fireSource->minDistance, 5);
    EXPECT_EQ(fireSource->maxDistance, 100);
    car.ex->Explode();
    // Repeated once directly and once by message; the single log line below shows that only the
    // first call took effect.
    car.ex->Explode();
    car.go->BroadcastMessage("Explode");
    EXPECT_EQ(world->log.Count("bunyi"), 1);
    // Detached with its world position kept: the car at (5, 0, 5) plus the local offset (0, 1, 0).
    // Being out of the car's hierarchy is what lets it stay active when the car is switched off.
    EXPECT_EQ(car.explosion->transform.parent(), nullptr);
    EXPECT_EQ(car.explosion->transform.position(), Vec3(5, 1, 5));
    EXPECT_TRUE(car.explosion->activeInHierarchy());
    EXPECT_TRUE(car.explosion->GetComponent<ParticleSystem>()->isPlaying());
    EXPECT_TRUE(car.fire->activeInHierarchy());
    EXPECT_TRUE(fireSource->isPlaying());
    for (Renderer* r : car.go->GetComponentsInChildren<Renderer>(true)) EXPECT_FALSE(r->enabled());
    EXPECT_FALSE(car.go->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(car.go->GetComponent<Rigidbody>()->isKinematic);
    RaycastHit hit;
    // The ray goes straight down through the car and must miss, so the disabled collider has
    // really left the physics queries.
    EXPECT_FALSE(Physics::Raycast(*world, Ray{{5, 10, 5}, {0, -1, 0}}, hit));
    // Deactivated 0.1 s after the explosion, not before; the effects stay.
    world->Run(0.09f, 0.01f);
    EXPECT_TRUE(car.go->activeSelf());
    world->Run(0.02f, 0.01f);
    EXPECT_FALSE(car.go->activeSelf());
    EXPECT_FALSE(fireSource->isPlaying());
    // The tag search passes over inactive objects, so an exploded car no longer counts as a car.
    EXPECT_TRUE(world->FindGameObjectsWithTag("car").empty());
    EXPECT_TRUE(car.explosion->activeInHierarchy());
    EXPECT_TRUE(car.fire->activeInHierarchy());
}

TEST_F(VehicleTest, ExplodeWithoutEffectsStillHidesAndStopsTheCar) {
    Car car = MakeCar(false);
    world->Step(DT);
    car.ex->Explode();
    // The sound line is absent because no clip is set, while hiding and stopping do not depend on
    // it.
    EXPECT_EQ(world->log.Count("bunyi"), 0);
    EXPECT_FALSE(car.go->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(car.go->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(car.go->GetComponent<Rigidbody>()->isKinematic);
    world->Run(0.2f);
    EXPECT_FALSE(car.go->activeSelf());
}

TEST_F(VehicleTest, PathFollowerLoopsAndSpinsWheelsBySpeed) {
    GameObject* car = world->CreateGameObject("Car");
    GameObject* wheel = world->CreateGameObject("Wheel", &car->transform);
    auto* f = car->AddComponent<CarPathFollower>();
    f->wheels = {&wheel->transform};
    std::vector<GameObject*> wps;
    for (Vec3 p : {Vec3{0, 0, 10}, Vec3{10, 0, 10}, Vec3{10, 0, 0}}) {
        wps.push_back(world->CreateGameObject("WP"));
        wps.back()->transform.SetPosition(p);
        f->waypoints.push_back(&wps.back()->transform);
    }
    // A turn of 5 degrees in 0.1 s follows from a speed of 5: 5 × 10 × 0.1.
    world->Step(0.1f);
    // Wheels turn by speed × 10 × dt degrees whatever the distance covered.
    EXPECT_NEAR(wheel->transform.localEulerAngles().x, 5, 1e-3);
    std::vector<int> seen;
    for (int i = 0; i < 2000; ++i) {
        world->Step(0.02f);
        // Records only changes of the index, turning 2000 frames into the order of visits. After
        // waypoint 2 it must wrap to 0.
        if (seen.empty() || seen.back() != f->currentWaypoint) seen.push_back(f->currentWaypoint);
    }
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 5), (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(VehicleTest, WithOneWaypointTheIndexStaysZeroAndTheCarKeepsComingBack) {
    GameObject* car = world->CreateGameObject("Car");
    auto* f = car->AddComponent<CarPathFollower>();
    GameObject* wp = world->CreateGameObject("WP");
    wp->transform.SetPosition({0, 0, 5});
    f->waypoints = {&wp->transform};
    float closest = 1e9f, farthestLater = 0;
    for (int i = 0; i < 1500; ++i) {
        world->Step(0.02f);
        EXPECT_EQ(f->currentWaypoint, 0);
        float d = Vec3::Distance(car->transform.position(), {0, 0, 5});
        // The first 100 steps are 2 s, enough to cover the 5 units to the waypoint. The remaining
        // 28 s must stay within 3 units of it, so the car may overshoot but not drive away.
        if (i < 100) closest = std::min(closest, d);
        else farthestLater = std::max(farthestLater, d);
    }
    // It reached the waypoint and then keeps circling back to it.
    EXPECT_LT(closest, 1);
    EXPECT_LT(farthestLater, 3);
    // Without waypoints it stands still.
    f->waypoints.clear();
    Vec3 p = car->transform.position();
    world->Step(0.02f);
    EXPECT_EQ(car->transform.position(), p);
}

TEST_F(VehicleTest, ControllerDrivesTheBodyFromTheAxes) {
    // The road's top is at y = 0, so the car's unit box, centred at 0.5, rests exactly on it.
    StaticBox({0, -0.5f, 0}, {100, 1, 100}, "Road");
    GameObject* car = world->CreateGameObject("Car");
    car->transform.SetPosition({0, 0.5f, 0});
    car->AddComponent<BoxCollider>();
    auto* rb = car->AddComponent<Rigidbody>();
    // A kinematic body is not moved by gravity or contacts, so any motion measured here comes from
    // the controller.
    rb->isKinematic = true;
    GameObject* wheel = world->CreateGameObject("Wheel", &car->transform);
    auto* c = car->AddComponent<CarController>();
    c->wheels = {&wheel->transform};
    Run(0.5f);
    EXPECT_NEAR(car->transform.position().z, 0, 1e-4);  // no input: stays
    auto& in = world->GetService<Input>();
    in.HoldAxis("Vertical", -1);
    world->Step(DT);
    Run(1);
    in.ClearAxis("Vertical");
    Run(0.1f);
    // Backwards at 10 units per second for one step plus one second.
    EXPECT_NEAR(car->transform.position().z, -10 * 1.02f, 0.25f);
    // Euler angles are reported from 0 to 360, so a negative turn reads as more than 180.
    EXPECT_GT(wheel->transform.localEulerAngles().x, 180);  // spun backwards
    float z = car->transform.position().z;
    in.HoldAxis("Horizontal", 1);
    Run(1);
    in.ClearAxis("Horizontal");
    Run(0.1f);
    EXPECT_NEAR(car->transform.eulerAngles().y, 50, 3);
    // Steering alone turns the car by 50 degrees in a second without moving it.
    EXPECT_NEAR(car->transform.position().z, z, 1e-3);
}

TEST_F(VehicleTest, KinematicGravityFallsHalfGTimesTSquaredPlusTdt) {
    for (float dt : {0.02f, 1.0f / 60}) {
        SCOPED_TRACE(dt);
        GameObject* go = world->CreateGameObject("Faller");
        go->AddComponent<SphereCollider>();
        auto* rb = go->AddComponent<Rigidbody>();
        auto* k = go->AddComponent<KinematicGravity>();
        k->rb = rb;
        k->gravityScale = 2;
        // The frame count that makes up one second: 50 and 60 steps.
        int frames = static_cast<int>(std::lround(1 / dt));
        for (int i = 0; i < frames; ++i) world->Step(dt);
        EXPECT_TRUE(rb->isKinematic);
        float T = frames * dt, g = 9.81f * 2;
        // Speed is raised before the position moves, so n steps add up to g × dt² × n(n + 1)/2,
        // which is g/2 × (T² + T × dt). With g = 19.62, T = 1 and dt = 0.02 the fall is 10.0062,
        // slightly more than the ideal 9.81.
        EXPECT_NEAR(rb->position().y, -g / 2 * (T * T + T * dt), 1e-3);
        world->Destroy(go);
        world->Step(dt);
    }
}

TEST_F(VehicleTest, KinematicWithGravityMovesTheTransformAndPauses) {
    GameObject* go = world->CreateGameObject("Faller");
    go->AddComponent<BoxCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    auto* k = go->AddComponent<KinematicWithGravity>();
    for (int i = 0; i < 50; ++i) world->Step(0.02f);
    // The test never assigns rb, so the component must have found the body on its own object.
    EXPECT_EQ(k->rb.get(), rb);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_NEAR(go->transform.position().y, -9.81f / 2 * (1 + 0.02f), 1e-3);
    k->useGravity = false;
    float y = go->transform.position().y;
    Run(0.5f);
    EXPECT_EQ(go->transform.position().y, y);
    k->useGravity = true;
    world->Step(0.02f);
    // The speed survives the pause: after 50 steps it is 9.81, the 51st makes it 9.81 × 1.02, and
    // the step covers about 0.2 units. Starting again from rest would cover only about 0.004.
    EXPECT_NEAR(go->transform.position().y, y - 9.81f * 1.02f * 0.02f, 1e-3);
}

TEST_F(VehicleTest, PartWithIgnoreParentCollisionFallsThroughItsParent) {
    for (bool withComponent : {false, true}) {
        SCOPED_TRACE(withComponent);
        // The house's top is at 0.5 and the part's half height is 0.5, so a part that collides
        // comes to rest at y = 1.
        GameObject* house = StaticBox({0, 0, 0}, {4, 1, 4}, "House");
        GameObject* part = world->CreateGameObject("Part", &house->transform);
        part->SetActive(false);
        part->transform.SetPosition({0, 2, 0});
        part->AddComponent<BoxCollider>();
        part->AddComponent<Rigidbody>();
        if (withComponent) part->AddComponent<IgnoreParentCollision>();
        // Activated only after the optional component is attached, so that it is present when the
        // part wakes.
        part->SetActive(true);
        Run(2);
        if (withComponent) {
            EXPECT_LT(part->transform.position().y, -5);
        } else {
            EXPECT_NEAR(part->transform.position().y, 1, 0.05f);
        }
        // Clears the spot for the next case, which builds a house in the same place.
        world->Destroy(house);
        world->Step(DT);
    }
    // Without a parent nothing happens.
    GameObject* lone = world->CreateGameObject("Lone");
    lone->AddComponent<BoxCollider>();
    lone->AddComponent<IgnoreParentCollision>();
    world->Step(DT);
}

}  // namespace
}  // namespace ct::test
