/*
 * Chains two coroutines: Start hides the panel and launches the first, which waits out the splash,
 * fills and shows the panel, and launches the second. That one begins the load with the switch
 * held back, then on each frame advances the timer, eases the bar towards a time-based target and
 * tests whether the switch may happen. The timer and the eased progress are fields, so the value
 * shown can be read from outside while the sequence runs.
 */
#include "app/flow/SplashScreenWithLoading.h"

#include <cmath>

#include "app/flow/LoadingText.h"

namespace ct {

void SplashScreenWithLoading::Describe(Schema<SplashScreenWithLoading>& s) {
    s.Field("loadingPanel", &SplashScreenWithLoading::loadingPanel);
    s.Field("loadingBar", &SplashScreenWithLoading::loadingBar);
    s.Field("percentageText", &SplashScreenWithLoading::percentageText);
    s.Field("loadingTipText", &SplashScreenWithLoading::loadingTipText);
    s.Field("gameDataText", &SplashScreenWithLoading::gameDataText);
    s.Field("splashDelay", &SplashScreenWithLoading::splashDelay);
    s.Field("minLoadingTime", &SplashScreenWithLoading::minLoadingTime);
    s.Field("loadingBarColor", &SplashScreenWithLoading::loadingBarColor);
    s.Field("loadingTips", &SplashScreenWithLoading::loadingTips);
    s.Field("gameDataFacts", &SplashScreenWithLoading::gameDataFacts);
    s.Private("loadingProgress", &SplashScreenWithLoading::loadingProgress);
    s.Private("loadingTimer", &SplashScreenWithLoading::loadingTimer);
}

void SplashScreenWithLoading::Start() {
    if (loadingPanel) loadingPanel->SetActive(false);
    StartCoroutine(SplashScreenSequence());
}

Task SplashScreenWithLoading::SplashScreenSequence() {
    co_await WaitForSeconds(splashDelay);
    if (loadingPanel) {
        loadingPanel->SetActive(true);
        InitializeLoadingScreen();
    }
    StartCoroutine(LoadNextSceneAsync());
}

void SplashScreenWithLoading::InitializeLoadingScreen() {
    if (loadingBar) {
        if (Image* fill = loadingBar->fillImage()) fill->color = loadingBarColor;
        loadingBar->SetValue(0);
    }
    if (percentageText) percentageText->text = "0%";
    DrawTipAndFact();
}

void SplashScreenWithLoading::DrawTipAndFact() {
    auto& r = world().random;
    // With an empty list the label keeps the text it has.
    if (loadingTipText && !loadingTips.empty())
        loadingTipText->text = loadingTips[static_cast<size_t>(r.Range(0, static_cast<int>(loadingTips.size())))];
    if (gameDataText && !gameDataFacts.empty())
        gameDataText->text = gameDataFacts[static_cast<size_t>(r.Range(0, static_cast<int>(gameDataFacts.size())))];
}

Task SplashScreenWithLoading::LoadNextSceneAsync() {
    loadingTimer = 0;
    int next = world().activeScene().buildIndex + 1;
    // In a build of three scenes, index 1 leads to 2, but index 2 gives 3 and ends here, with the
    // panel still up.
    if (next >= world().sceneCountInBuildSettings()) {
        log().Warning("No next scene available! Current scene is the last one in build settings.");
        co_return;
    }
    loadingOperation = world().LoadSceneAsync(next);
    // Must be set before the first wait, or a quick load could switch scenes before the minimum
    // time is over.
    loadingOperation->allowSceneActivation = false;
    for (;;) {
        if (loadingOperation->isDone && loadingTimer >= minLoadingTime) co_return;
        float dt = world().time.deltaTime;
        loadingTimer += dt;
        // Halfway through a 3 second minimum the target is 0.5 * 0.9 = 0.45.
        float target = Mathf::Clamp01(loadingTimer / minLoadingTime) * 0.9f;
        // Each frame closes a share of the remaining gap: a tenth at dt 0.02. The clamp makes a
        // frame of 0.2 seconds or longer land on the target instead of overshooting it.
        loadingProgress += (target - loadingProgress) * Mathf::Clamp01(dt * 5);
        if (loadingBar) loadingBar->SetValue(loadingProgress);
        if (percentageText) percentageText->text = PercentageText(loadingProgress);
        // The first half-second of every two seconds draws a new tip and fact, on each of its frames.
        if (static_cast<int64_t>(std::floor(loadingTimer * 2)) % 4 == 0) DrawTipAndFact();
        // A fast load waits here for the timer; a slow one keeps the panel up beyond it, with the
        // bar resting near 0.9.
        if (loadingOperation->progress >= 0.9f && loadingTimer >= minLoadingTime) loadingOperation->allowSceneActivation = true;
        co_await NextFrame();
    }
}

CT_COMPONENT(SplashScreenWithLoading)

}  // namespace ct
