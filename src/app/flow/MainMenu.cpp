/*
 * Handles the main menu's buttons and the load behind Play. PlayGame starts LoadGameAsync, which
 * shows the panel, resets the timer and the bar, and starts the load with activation held back.
 * From then on it moves the smoothed bar once a frame, until the scene may switch.
 */
#include "app/flow/MainMenu.h"

#include "app/flow/LoadingText.h"

namespace ct {

void MainMenu::Describe(Schema<MainMenu>& s) {
    s.Field("clickSound", &MainMenu::clickSound);
    s.Field("loadingPanel", &MainMenu::loadingPanel);
    s.Field("loadingBar", &MainMenu::loadingBar);
    s.Field("percentageText", &MainMenu::percentageText);
    s.Field("loadingTipText", &MainMenu::loadingTipText);
    s.Field("minLoadingTime", &MainMenu::minLoadingTime);
    s.Field("loadingTips", &MainMenu::loadingTips);
    s.Private("loadingTimer", &MainMenu::loadingTimer);
    s.Private("smoothProgress", &MainMenu::smoothProgress);
    s.Operation("PlayGame", &MainMenu::PlayGame);
    s.Operation("QuitGame", &MainMenu::QuitGame);
    s.Operation("Click_Sound", &MainMenu::Click_Sound);
}

void MainMenu::PlayGame() { StartCoroutine(LoadGameAsync()); }

void MainMenu::QuitGame() { world().Quit(); }

void MainMenu::Click_Sound() {
    if (clickSound) clickSound->PlayOneShot(clickSound->clip);
}

void MainMenu::ShowRandomTip() {
    // Range leaves out its upper bound for whole numbers: four tips give an index from 0 to 3.
    if (loadingTipText && !loadingTips.empty())
        loadingTipText->text = loadingTips[static_cast<size_t>(world().random.Range(0, static_cast<int>(loadingTips.size())))];
}

Task MainMenu::LoadGameAsync() {
    if (loadingPanel) loadingPanel->SetActive(true);
    loadingTimer = 0;
    smoothProgress = 0;
    if (loadingBar) loadingBar->SetValue(0);
    if (percentageText) percentageText->text = "0%";
    ShowRandomTip();
    asyncLoad = world().LoadSceneAsync("MainGame");
    asyncLoad->allowSceneActivation = false;
    for (;;) {
        if (asyncLoad->isDone) co_return;
        float dt = world().time.deltaTime;
        loadingTimer += dt;
        float real = Mathf::Clamp01(asyncLoad->progress / 0.9f);
        // With minLoadingTime at 3, 1.5 seconds give 0.5, so even a finished load aims the bar no
        // further than half.
        float paced = Mathf::Clamp01(loadingTimer / minLoadingTime);
        // Closes part of the gap per frame: at dt 0.02 a tenth, taking 0.5 to 0.55 when the target
        // is 1. The clamp keeps a frame longer than 0.2 seconds from overshooting.
        smoothProgress += (std::min(real, paced) - smoothProgress) * Mathf::Clamp01(dt * 5);
        if (loadingBar) loadingBar->SetValue(smoothProgress);
        if (percentageText) percentageText->text = PercentageText(smoothProgress);
        if (world().time.frameCount % 120 == 0) ShowRandomTip();
        // The smoothing only creeps towards 1, so 0.99 counts as full.
        if (smoothProgress >= 0.99f && asyncLoad->progress >= 0.9f) asyncLoad->allowSceneActivation = true;
        co_await NextFrame();
    }
}

CT_COMPONENT(MainMenu)

}  // namespace ct
