// The game scene's pause menu: Escape (the back key) or the pause button opens it and stops the
// game clock; Escape again or Resume closes it. Its Restart and Main Menu buttons call
// GameManager. Leaving the scene with the menu open gives the next scene a running clock.
#pragma once

#include "platform/core.h"

namespace ct {

class GameMenu : public Component {
public:
    Ref<GameObject> menuPanel;
    Ref<GameObject> pauseButton;  // hidden while the menu is open

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Pause();
    void Resume();
    void Toggle();
    bool isOpen() const { return open; }
    static void Describe(Schema<GameMenu>& s);

private:
    bool open = false;
};

}  // namespace ct
