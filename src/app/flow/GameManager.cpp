/*
 * Serves the game scene's buttons with scene changes and a click sound. Awake registers the first
 * instance and OnDestroy withdraws it, so that the next scene's copy can register.
 */
#include "app/flow/GameManager.h"

namespace ct {

Ref<GameManager> GameManager::Instance;

void GameManager::Describe(Schema<GameManager>& s) {
    s.Field("clickSound", &GameManager::clickSound);
    s.Operation("RestartGame", &GameManager::RestartGame);
    s.Operation("MainMenu", &GameManager::MainMenu);
    s.Operation("Click_Sound", &GameManager::Click_Sound);
}

void GameManager::Awake() {
    if (Instance && Instance.get() != this) {
        world().Destroy(gameObject());
        return;
    }
    Instance = Ref<GameManager>(this);
}

void GameManager::OnDestroy() {
    // The registration must not outlive the world it points into.
    if (Instance.worldPtr() == &world() && Instance.handle() == handle()) Instance = nullptr;
}

// The clock is not touched here: after a restart from the open pause menu, GameMenu::OnDestroy
// sets it running again.
void GameManager::RestartGame() { world().LoadScene(world().activeScene().name); }

void GameManager::MainMenu() { world().LoadScene("MainMenu"); }

void GameManager::Click_Sound() {
    if (clickSound) clickSound->PlayOneShot(clickSound->clip);
}

CT_COMPONENT(GameManager)

}  // namespace ct
