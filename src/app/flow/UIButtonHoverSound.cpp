#include "app/flow/UIButtonHoverSound.h"

namespace ct {

Ref<AudioSource> UIButtonHoverSound::sharedSource;
double UIButtonHoverSound::lastPlayTime = 0;

namespace {
// Live components per world: the class-wide source is let go with the last of its world's, so it
// never points into a world that is gone.
int liveCount = 0;
}  // namespace

void UIButtonHoverSound::Describe(Schema<UIButtonHoverSound>& s) { s.Field("cooldown", &UIButtonHoverSound::cooldown); }

void UIButtonHoverSound::Awake() {
    ++liveCount;
    if (sharedSource && sharedSource.worldPtr() == &world()) return;
    sharedSource = nullptr;
    if (GameObject* audio = world().Find("UIAudio")) sharedSource = Ref<AudioSource>(audio->GetComponent<AudioSource>());
}

void UIButtonHoverSound::OnDestroy() {
    if (--liveCount == 0) {
        sharedSource = nullptr;
        lastPlayTime = 0;
    }
}

void UIButtonHoverSound::OnPointerEnter(PointerEventData&) {
    double now = world().time.time;
    if (now - lastPlayTime < cooldown) return;
    if (sharedSource) sharedSource->Play();
    lastPlayTime = now;
}

CT_COMPONENT(UIButtonHoverSound)

}  // namespace ct
