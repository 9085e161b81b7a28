// A headless world for the beam weapons: a real terrain under a real deformer, boxes to aim at,
// beam objects pointing down, and short clips. Time only moves through World::Step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/world/TerrainDeformer.h"
#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/terrain.h"
#include "support/HeadlessWorldTest.h"

namespace ct::test {

class BeamsTest : public HeadlessWorldTest {
protected:
    BeamsTest() : HeadlessWorldTest("ct_beams_") {}

    // 65 × 65 samples over 65 units with its corner at the origin; the deformer flattens it to
    // half its 10-unit height, so the ground is at y = 5 and sample (i, j) lies under (i, j).
    void MakeGround() {
        GameObject* go = world->CreateGameObject("Terrain");
        go->SetTag("Ground");
        go->SetActive(false);
        terrain = go->AddComponent<Terrain>();
        terrain->resolution = 65;
        terrain->size = {65, 10, 65};
        terrain->alphamapResolution = 65;
        terrain->layers.resize(2);
        go->AddComponent<TerrainCollider>();
        go->SetActive(true);
        GameObject* settings = world->CreateGameObject("Settings");
        settings->SetTag("pengaturan");
        settings->SetActive(false);
        deformer = settings->AddComponent<TerrainDeformer>();
        deformer->terrain = terrain;
        settings->SetActive(true);
    }
    float Height(int i, int j) const { return terrain->data()->GetHeight(i, j); }
    float Scorch(int i, int j) const { return terrain->data()->GetAlphamaps(i, j, 1, 1).at(0, 0, 1); }

    GameObject* Box(const std::string& name, Vec3 position, Vec3 size, const std::string& tag = "Untagged") {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag(tag);
        go->transform.SetPosition(position);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // An object at `position` whose forward axis points straight down, not yet present: the
    // test adds its components, then calls SetActive(true).
    GameObject* DownwardEmitter(const std::string& name, Vec3 position) {
        GameObject* go = world->CreateGameObject(name);
        go->SetActive(false);
        go->transform.SetPositionAndRotation(position, Quat::Euler(90, 0, 0));
        return go;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (GameObject* go : world->AllGameObjects())
            if (go->name == name && !go->IsDestroying()) ++n;
        return n;
    }
    std::shared_ptr<AudioClip> Beep(const std::string& name, float seconds) {
        std::vector<float> samples(static_cast<size_t>(seconds * 8000), 0.25f);
        return AudioClip::Create(name, samples, 1, 8000);
    }

    Terrain* terrain = nullptr;
    TerrainDeformer* deformer = nullptr;
};

}  // namespace ct::test
