/*
 * Pauses the game through the world's time scale. Pause and Resume set the flag, the clock, the
 * panel and the pause button together; Toggle picks one of them by the flag, and Update calls it
 * on Escape.
 */
#include "app/flow/GameMenu.h"

#include "platform/ads.h"
#include "platform/input.h"

namespace ct {

void GameMenu::Describe(Schema<GameMenu>& s) {
    s.Field("menuPanel", &GameMenu::menuPanel);
    s.Field("pauseButton", &GameMenu::pauseButton);
    s.Private("open", &GameMenu::open);
    s.Operation("Pause", &GameMenu::Pause);
    s.Operation("Resume", &GameMenu::Resume);
    s.Operation("Toggle", &GameMenu::Toggle);
}

void GameMenu::Start() {
    // Matches the panel to open, which starts false, even if the scene has it visible.
    if (menuPanel) menuPanel->SetActive(false);
}

void GameMenu::Update() {
    // An ad on screen is the network's: the back key is not the game's meanwhile.
    if (world().GetService<Input>().GetKeyDown(Key::Escape) && !IsAdShowing(world())) Toggle();
}

void GameMenu::Pause() {
    open = true;
    world().time.timeScale = 0;
    if (menuPanel) menuPanel->SetActive(true);
    if (pauseButton) pauseButton->SetActive(false);
}

void GameMenu::Resume() {
    open = false;
    world().time.timeScale = 1;
    if (menuPanel) menuPanel->SetActive(false);
    if (pauseButton) pauseButton->SetActive(true);
}

void GameMenu::Toggle() {
    if (open) Resume();
    else Pause();
}

void GameMenu::OnDestroy() {
    // The time scale belongs to the world and outlives this object. With the menu closed it is
    // left alone.
    if (open) world().time.timeScale = 1;
}

CT_COMPONENT(GameMenu)

}  // namespace ct
