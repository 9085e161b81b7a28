// A loader kept across scene loads that loads any scene by name behind its progress bar and a
// "Loading {0}%" text. The newest one registers as Instance; it serves one load and then destroys
// itself, so a later LoadScene finds none until a scene brings a new one.
#pragma once

#include <memory>
#include <string>

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class LoadingSystem : public Component {
public:
    static Ref<LoadingSystem> Instance;
    Ref<Slider> progressBar;  // required
    Ref<Text> loadingText;    // required
    // Optional: hidden until a load starts, so that the bar shows only while it means something.
    Ref<GameObject> loadingPanel;

    // Logs "LoadingSystem belum ada!" when no live loader is registered.
    static void LoadScene(World& w, const std::string& sceneName);
    // The same, as a button calls it (on any object carrying a loader).
    void Load(std::string sceneName) { LoadScene(world(), sceneName); }

    void Awake() override;
    void OnDestroy() override;
    static void Describe(Schema<LoadingSystem>& s);

private:
    Task LoadWithDelay(std::string sceneName);
};

}  // namespace ct
