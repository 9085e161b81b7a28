// A splash that shows for `splashDelay`, then a loading panel while the next scene of the build
// order loads in the background. The bar is paced by time alone (it nears 90 % as
// `minLoadingTime` runs out); the real progress only decides when the switch is allowed, so the
// scene changes no sooner than splashDelay + minLoadingTime after this one starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class SplashScreenWithLoading : public Component {
public:
    Ref<GameObject> loadingPanel;
    Ref<Slider> loadingBar;
    Ref<Text> percentageText;
    Ref<Text> loadingTipText;
    Ref<Text> gameDataText;
    float splashDelay = 3.5f;
    float minLoadingTime = 3;
    Color loadingBarColor{0, 1, 0, 1};
    std::vector<std::string> loadingTips;
    std::vector<std::string> gameDataFacts;

    void Start() override;
    static void Describe(Schema<SplashScreenWithLoading>& s);

    float progressShown() const { return loadingProgress; }

private:
    Task SplashScreenSequence();
    Task LoadNextSceneAsync();
    void InitializeLoadingScreen();
    void DrawTipAndFact();

    std::shared_ptr<AsyncOperation> loadingOperation;
    float loadingProgress = 0;
    float loadingTimer = 0;
};

}  // namespace ct
