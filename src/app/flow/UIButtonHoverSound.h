// A hover sound for interface buttons, played on one source shared by all of them (the audio
// source of the object named "UIAudio") and at most once per `cooldown` across all buttons.
#pragma once

#include "platform/audio.h"
#include "platform/ui.h"

namespace ct {

class UIButtonHoverSound : public Component, public IPointerEnterHandler {
public:
    static Ref<AudioSource> sharedSource;
    static double lastPlayTime;
    float cooldown = 0.15f;

    void Awake() override;
    void OnDestroy() override;
    void OnPointerEnter(PointerEventData& e) override;
    static void Describe(Schema<UIButtonHoverSound>& s);
};

}  // namespace ct
