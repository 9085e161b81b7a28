// A headless world with a 1280×720 canvas and helpers to build widgets and touch them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/input.h"
#include "platform/ui.h"

namespace ct::test {

// Builds a fresh world with one canvas before each test and keeps plain pointers into it, valid
// while the fixture's unique_ptr holds that world. Tests lay out widgets first, then inject input,
// then step frames so that the input reaches them.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions wo;
        wo.logToStderr = false;
        world = std::make_unique<World>(wo);
        canvasObject = world->CreateGameObject("Canvas");
        canvasObject->SetLayer(LAYER_UI);
        canvas = canvasObject->AddComponent<Canvas>();
        input = &world->GetService<Input>();
        events = &world->GetService<EventSystem>();
    }

    // An element of `size` whose centre is `center` (canvas units from the bottom-left corner).
    RectTransform* Element(const std::string& name, Vec2 center, Vec2 size, GameObject* parent = nullptr) {
        GameObject* go = world->CreateGameObject(name, &(parent ? parent : canvasObject)->transform);
        auto* rt = go->AddComponent<RectTransform>();
        // Anchors at the canvas corner make `center` a canvas position; under a parent they sit in
        // its middle, so {0, 0} centres the child there.
        rt->anchorMin = rt->anchorMax = parent ? Vec2{0.5f, 0.5f} : Vec2{0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return rt;
    }

    Button* MakeButton(const std::string& name, Vec2 center, Vec2 size = {200, 80}) {
        RectTransform* rt = Element(name, center, size);
        // This is the surface that touches hit, and the tint checks reach it through the button's
        // targetGraphic.
        rt->gameObject()->AddComponent<Image>();
        return rt->gameObject()->AddComponent<Button>();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
    }

    void TapAndStep(Vec2 p) {
        input->Tap(p);
        // Three frames leave room for the press, the release and the resulting click.
        Step(3);
    }

    std::unique_ptr<World> world;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    Input* input = nullptr;
    EventSystem* events = nullptr;
};

}  // namespace ct::test
