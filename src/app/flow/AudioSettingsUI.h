// The menu's volume slider and mute button. The slider sets the listener's master volume; mute
// remembers the slider's value and restores it on unmute. The volume is not stored between runs.
#pragma once

#include "platform/ui.h"

namespace ct {

class AudioSettingsUI : public Component {
public:
    Ref<Slider> volumeSlider;
    Ref<Button> muteButton;
    Ref<Text> muteButtonText;

    void Start() override;
    void SetVolume(float value);
    void ToggleMute();
    bool muted() const { return isMuted; }
    static void Describe(Schema<AudioSettingsUI>& s);

private:
    bool isMuted = false;
    float lastVolume = 1;
};

}  // namespace ct
