// A headless world stepped by hand, with helpers to build bodies, colliders and terrains.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/terrain.h"

namespace ct::test {

// Gives a test its own headless world, created in SetUp and dropped in TearDown, where time passes
// only when the test calls Step or Run. The builders create objects through that world and hand
// back raw pointers into it, so none of these may be used once the world is reset. They set up the
// collider before adding a Rigidbody, and leave further settings, such as making a body kinematic,
// to the test before its first step.
class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
    }
    void TearDown() override { world.reset(); }

    void Run(float seconds, float dt = DT) {
        // Rounding keeps a quotient that lands just under a whole number from losing a step: 4 s
        // at 0.02 s gives 200 steps.
        int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) world->Step(dt);
    }

    GameObject* StaticBox(Vec3 pos, Vec3 size, const std::string& name = "Static") {
        GameObject* go = world->CreateGameObject(name);
        go->transform.SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    Rigidbody* DynamicBox(Vec3 pos, Vec3 size, float mass = 1, const std::string& name = "Body") {
        GameObject* go = world->CreateGameObject(name);
        go->transform.SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
    Rigidbody* DynamicSphere(Vec3 pos, float radius, const std::string& name = "Ball") {
        GameObject* go = world->CreateGameObject(name);
        go->transform.SetPosition(pos);
        go->AddComponent<SphereCollider>()->radius = radius;
        return go->AddComponent<Rigidbody>();
    }
    // A terrain with a height-field collider, its corner at `corner`.
    Terrain* MakeTerrain(int resolution, Vec3 size, float initialHeight = 0, Vec3 corner = {}, int layers = 4,
                         int alphaRes = 0, const std::string& name = "Ground") {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag("Ground");
        // The object stays inactive until the terrain's fields are set and its collider added, so
        // activation works from the finished settings, not the defaults.
        go->SetActive(false);
        go->transform.SetPosition(corner);
        auto* t = go->AddComponent<Terrain>();
        t->resolution = resolution;
        t->size = size;
        t->initialHeight = initialHeight;
        // Without an explicit value there is one alpha cell per interval between height samples:
        // 65 samples give 64.
        t->alphamapResolution = alphaRes > 0 ? alphaRes : resolution - 1;
        t->layers.resize(static_cast<size_t>(layers));
        go->AddComponent<TerrainCollider>();
        go->SetActive(true);
        return t;
    }

    std::unique_ptr<World> world;
};

}  // namespace ct::test
