// A headless world with a temporary assets folder, helpers for bodies and static colliders,
// templates built in code, and a probe that answers the "Explode" message. Time only moves
// through World::Step.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/core.h"
#include "support/HeadlessWorldTest.h"
#include "platform/physics.h"

namespace ct::test {

// Logs "exploded <object name>" for every "Explode" it receives, so a test can count the
// deliveries even after the object is gone.
class ExplodeProbe : public Component {
public:
    void Explode() { log().Info("exploded " + gameObject()->name); }
    static void Describe(Schema<ExplodeProbe>& s) { s.Operation("Explode", &ExplodeProbe::Explode); }
};

class MunitionsTest : public HeadlessWorldTest {
protected:
    MunitionsTest() : HeadlessWorldTest("ct_munitions_") {}

    GameObject* Box(const std::string& name, Vec3 position, Vec3 size, const std::string& tag = "Untagged",
                    Transform* parent = nullptr) {
        GameObject* go = world->CreateGameObject(name, parent);
        go->SetTag(tag);
        go->transform.SetPosition(position);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // A falling ball with its own body.
    GameObject* Ball(const std::string& name, Vec3 position, const std::string& tag, float radius = 0.3f) {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag(tag);
        go->transform.SetPosition(position);
        go->AddComponent<SphereCollider>()->radius = radius;
        go->AddComponent<Rigidbody>();
        return go;
    }
    int Count(const std::string& name) {
        int n = 0;
        for (GameObject* go : world->AllGameObjects())
            if (go->name == name && !go->IsDestroying()) ++n;
        return n;
    }

    std::shared_ptr<AudioClip> Beep(const std::string& name, float seconds) {
        std::vector<float> samples(static_cast<size_t>(seconds * 8000), 0.25f);
        return AudioClip::Create(name, samples, 1, 8000);
    }

};

}  // namespace ct::test
