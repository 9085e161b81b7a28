/*
 * Loads a scene behind a progress display. The static LoadScene finds the registered loader and
 * starts LoadWithDelay on it; the coroutine holds the new scene back until the bar is full and
 * destroys the loader when the load is done.
 */
#include "app/flow/LoadingSystem.h"

#include "app/flow/LoadingText.h"

namespace ct {

Ref<LoadingSystem> LoadingSystem::Instance;

void LoadingSystem::Describe(Schema<LoadingSystem>& s) {
    s.Field("progressBar", &LoadingSystem::progressBar);
    s.Field("loadingText", &LoadingSystem::loadingText);
    s.Field("loadingPanel", &LoadingSystem::loadingPanel);
    s.Operation("LoadScene", &LoadingSystem::Load);
}

void LoadingSystem::Awake() {
    Instance = Ref<LoadingSystem>(this);
    world().DontDestroyOnLoad(gameObject());
    if (loadingPanel) loadingPanel->SetActive(false);
}

void LoadingSystem::OnDestroy() {
    // Instance may by now belong to a newer loader, whose registration must stay.
    if (Instance.worldPtr() == &world() && Instance.handle() == handle()) Instance = nullptr;
}

void LoadingSystem::LoadScene(World& w, const std::string& sceneName) {
    LoadingSystem* loader = Instance.worldPtr() == &w ? Instance.get() : nullptr;
    if (!loader || loader->IsDestroying()) {
        w.log.Error("LoadingSystem belum ada!");
        return;
    }
    loader->StartCoroutine(loader->LoadWithDelay(sceneName));
}

// sceneName is taken by value: the coroutine keeps its own copy, where a reference could dangle
// after the first suspension.
Task LoadingSystem::LoadWithDelay(std::string sceneName) {
    if (loadingPanel) loadingPanel->SetActive(true);
    co_await NextFrame();
    auto op = world().LoadSceneAsync(sceneName);
    op->allowSceneActivation = false;
    for (;;) {
        if (op->isDone) {
            world().Destroy(gameObject());
            co_return;
        }
        // Progress stops at 0.9 while activation is held back, so 0.45 shows as 50% and 0.9 as
        // 100%.
        float p = Mathf::Clamp01(op->progress / 0.9f);
        progressBar->SetValue(p);
        loadingText->text = "Loading " + std::to_string(RoundedPercentage(p)) + "%";
        if (p >= 1) {
            // Leaves the full bar up for 0.3 seconds before the scene may switch.
            co_await WaitForSeconds(0.3f);
            op->allowSceneActivation = true;
        }
        co_await NextFrame();
    }
}

CT_COMPONENT(LoadingSystem)

}  // namespace ct
