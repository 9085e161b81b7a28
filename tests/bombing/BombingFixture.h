// A headless world with a temporary assets folder, a ground plate, a camera looking straight
// down and helpers to build templates in code. Time only moves through World::Step.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/bombing/AirplaneBomber.h"
#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "platform/audio.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct::test {

constexpr float DT = 1.0f / 60.0f;

class BombingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("ct_bombing_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        WorldOptions o;
        o.assetsRoot = dir.string();
        o.logToStderr = false;
        world = std::make_unique<World>(o);
    }
    void TearDown() override {
        world.reset();
        std::filesystem::remove_all(dir);
    }

    void Run(float seconds) {
        int frames = static_cast<int>(std::lround(seconds / DT));
        for (int i = 0; i < frames; ++i) world->Step(DT);
    }
    // Steps frames until `done` holds; false if it never does within `maxSeconds`.
    bool RunUntil(const std::function<bool()>& done, float maxSeconds) {
        for (float t = 0; t < maxSeconds; t += DT) {
            if (done()) return true;
            world->Step(DT);
        }
        return done();
    }

    // A template built in code: the hierarchy lives among the prototypes, so none of its hooks
    // run until a copy is spawned.
    Template MakeTemplate(const std::string& name, const std::function<void(GameObject*)>& build = {}) {
        world->SetBuildScene(world->prototypeScene());
        GameObject* root = world->CreateGameObject(name);
        if (build) build(root);
        world->SetBuildScene(nullptr);
        return Template(root);
    }

    // A static box collider; `tag` e.g. "Ground".
    GameObject* Box(const std::string& name, Vec3 position, Vec3 size, const std::string& tag = "Untagged") {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag(tag);
        go->transform.SetPosition(position);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // A 200 × 200 ground plate whose top is at y = 0.
    GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {200, 1, 200}, "Ground"); }

    // The main camera, `height` above (x, z), looking straight down: the screen's centre looks at (x, z).
    Camera* CameraAbove(float x, float z, float height = 60) {
        GameObject* go = world->CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform.SetPosition({x, height, z});
        go->transform.SetRotation(Quat::Euler(90, 0, 0));
        return go->AddComponent<Camera>();
    }
    Vec2 ScreenCentre() { return world->GetService<Input>().screenSize() * 0.5f; }

    std::shared_ptr<AudioClip> Beep(const std::string& name, float seconds) {
        std::vector<float> samples(static_cast<size_t>(seconds * 8000), 0.25f);
        return AudioClip::Create(name, samples, 1, 8000);
    }

    std::filesystem::path dir;
    std::unique_ptr<World> world;
};

}  // namespace ct::test
