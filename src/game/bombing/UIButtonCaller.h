// Wires the drop button to the bomb release: put it on the button's object and point
// `controller` at the scene's BombDropController.
#pragma once

#include "game/bombing/BombDropController.h"
#include "platform/core.h"

namespace ct {

class UIButtonCaller : public Component {
public:
    Ref<BombDropController> controller;
    bool isDropButton = false;  // read at click time: a button can be switched without rewiring

    void Start() override;
    void OnButtonClicked();

    static void Describe(Schema<UIButtonCaller>& s);
};

}  // namespace ct
