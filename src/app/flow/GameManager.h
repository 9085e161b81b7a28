// The game scene's menu buttons: restart the active scene, back to "MainMenu", a click sound.
// The first live instance stays registered; a second one destroys its own object. Each game
// scene brings its own (it is not kept across loads).
#pragma once

#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

class GameManager : public Component {
public:
    static Ref<GameManager> Instance;
    Ref<AudioSource> clickSound;

    void Awake() override;
    void OnDestroy() override;
    void RestartGame();
    void MainMenu();
    void Click_Sound();
    static void Describe(Schema<GameManager>& s);
};

}  // namespace ct
