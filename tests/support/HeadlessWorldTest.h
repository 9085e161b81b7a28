// A headless world with a temporary assets folder and helpers to step it and to build templates
// in code. Time only moves through World::Step.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core.h"

namespace ct::test {

constexpr float DT = 1.0f / 60.0f;

class HeadlessWorldTest : public ::testing::Test {
protected:
    explicit HeadlessWorldTest(std::string folderPrefix = "ct_test_") : prefix_(std::move(folderPrefix)) {}

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        WorldOptions o;
        o.assetsRoot = dir.string();
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        // Preferences and saved pictures stay in the test's folder, never in the user's.
        world->settings["data-dir"] = (dir / "data").string();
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

    std::filesystem::path dir;
    std::unique_ptr<World> world;

private:
    std::string prefix_;
};

}  // namespace ct::test
