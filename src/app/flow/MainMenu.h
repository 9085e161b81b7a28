// The main menu's buttons. Play loads "MainGame" in the background behind the loading panel; the
// bar follows the slower of the real progress and the pacing time, and the scene switches once
// the smoothed bar has reached 99 %.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class MainMenu : public Component {
public:
    Ref<AudioSource> clickSound;
    Ref<GameObject> loadingPanel;
    Ref<Slider> loadingBar;
    Ref<Text> percentageText;
    Ref<Text> loadingTipText;
    float minLoadingTime = 3;
    std::vector<std::string> loadingTips;

    void PlayGame();
    void QuitGame();
    void Click_Sound();
    static void Describe(Schema<MainMenu>& s);

private:
    Task LoadGameAsync();
    void ShowRandomTip();

    float loadingTimer = 0;
    float smoothProgress = 0;
    std::shared_ptr<AsyncOperation> asyncLoad;
};

}  // namespace ct
