// The real game scene, headless, for the tests of this folder: MainGame loaded from the committed
// assets, helpers that click the interface, tap the ground where a point shows on screen, and read
// the counter, the stock and the terrain. Time only moves through World::Step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/terrain.h"
#include "platform/ui.h"

namespace ct::test {

constexpr float DT = 1.0f / 60.0f;
inline const std::string ASSETS = std::string(CT_SOURCE_DIR) + "/assets";

class MainGame : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.assetsRoot = ASSETS;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        std::ifstream in(ASSETS + "/build.json");
        ASSERT_TRUE(in) << "assets/build.json is missing";
        std::vector<std::string> list;
        Json build = Json::parse(in);
        for (auto& s : build.at("scenes")) list.push_back(s.get<std::string>());
        world->SetBuildList(list);
        ASSERT_EQ(world->BuildIndexOf("MainGame"), world->sceneCountInBuildSettings() - 1)
            << "the game scene comes last, after the splash screens and the menu";
        world->LoadSceneNow("MainGame");
        Step(3);
        controller = world->FindObjectOfType<BombDropController>();
        catalogue = world->FindObjectOfType<BombUIManager>();
        ASSERT_TRUE(controller && catalogue);
        Terrain* t = world->FindWithTag("Ground")->GetComponent<Terrain>();
        ASSERT_TRUE(t && t->data());
        terrain = t;
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(DT);
    }
    void Run(float seconds) { Step(static_cast<int>(std::lround(seconds / DT))); }
    bool RunUntil(const std::function<bool()>& done, float maxSeconds) {
        for (float t = 0; t < maxSeconds; t += DT) {
            if (done()) return true;
            world->Step(DT);
        }
        return done();
    }

    void Click(const std::string& path) {
        GameObject* go = world->FindByPath(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(world->GetService<EventSystem>().Click(go)) << path;
        Step(1);
    }
    void Choose(int entry) {
        Click("Canvas/Bomb Button");
        Click("Canvas/Bomb Popup/Entry " + std::to_string(entry));
        Click("Canvas/Bomb Popup/OK");
    }
    // A finger on the screen where the ground point `ground` shows; the ray passes whatever
    // stands in front of it.
    Vec2 TapGround(Vec3 ground) {
        Camera* cam = Camera::main(*world);
        Vec3 s = cam->WorldToScreenPoint(ground);
        EXPECT_GT(s.z, 0);
        Vec2 p{s.x, s.y};
        EXPECT_EQ(world->GetService<EventSystem>().RaycastTop(p), nullptr) << "the tap would land on the interface";
        world->GetService<Input>().Tap(p);
        Step(3);
        return p;
    }

    // The impact sample of a world point on the height map, as the deformer computes it.
    std::pair<int, int> Sample(Vec3 p, int w, int h) const {
        Vec3 rel = p - terrain->GetPosition();
        Vec3 size = terrain->data()->size();
        return {static_cast<int>(rel.x / size.x * static_cast<float>(w)), static_cast<int>(rel.z / size.z * static_cast<float>(h))};
    }

    std::string CounterLine(const std::string& label) {
        return world->FindByPath("Canvas/Counter/" + label)->GetComponent<Text>()->text;
    }
    int MainCount() { return std::stoi(world->FindByPath("Canvas/Bomb Button/Count")->GetComponent<Text>()->text); }

    std::unique_ptr<World> world;
    BombDropController* controller = nullptr;
    BombUIManager* catalogue = nullptr;
    Terrain* terrain = nullptr;
};

}  // namespace ct::test
