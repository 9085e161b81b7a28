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
#include "support/HeadlessWorldTest.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct::test {

class BombingTest : public HeadlessWorldTest {
protected:
    BombingTest() : HeadlessWorldTest("ct_bombing_") {}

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

};

}  // namespace ct::test
