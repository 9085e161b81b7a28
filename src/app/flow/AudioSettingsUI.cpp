/*
 * Ties the slider and the mute button to the listener's master volume. Start prepares the slider
 * and connects both controls; slider moves then go to SetVolume and clicks to ToggleMute, which
 * keeps its state in isMuted and lastVolume.
 */
#include "app/flow/AudioSettingsUI.h"

#include "platform/audio.h"

namespace ct {

void AudioSettingsUI::Describe(Schema<AudioSettingsUI>& s) {
    s.Field("volumeSlider", &AudioSettingsUI::volumeSlider);
    s.Field("muteButton", &AudioSettingsUI::muteButton);
    s.Field("muteButtonText", &AudioSettingsUI::muteButtonText);
    s.Private("isMuted", &AudioSettingsUI::isMuted);
    s.Private("lastVolume", &AudioSettingsUI::lastVolume);
    s.Operation("SetVolume", &AudioSettingsUI::SetVolume);
    s.Operation("ToggleMute", &AudioSettingsUI::ToggleMute);
}

void AudioSettingsUI::Start() {
    if (volumeSlider) {
        volumeSlider->minValue = 0;
        volumeSlider->maxValue = 1;
        // The range is set first so that the value is taken against 0 to 1, and the listener is
        // added last so that this first value cannot reach SetVolume.
        volumeSlider->SetValue(AudioListener::volume(world()));
        volumeSlider->onValueChanged.AddListener([this](float v) { SetVolume(v); });
    }
    if (muteButton) muteButton->onClick.AddListener([this] { ToggleMute(); });
}

void AudioSettingsUI::SetVolume(float value) {
    AudioListener::volume(world()) = value;
    if (muteButtonText) muteButtonText->text = value > 0 ? "ON" : "OFF";
}

void AudioSettingsUI::ToggleMute() {
    if (!volumeSlider) {
        log().Warning("AudioSettingsUI on '" + gameObject()->name + "': the mute button needs volumeSlider");
        return;
    }
    if (isMuted) {
        AudioListener::volume(world()) = lastVolume;
        volumeSlider->SetValue(lastVolume);
        if (muteButtonText) muteButtonText->text = "ON";
        isMuted = false;
    } else {
        // Read before the slider goes to 0, or the old value would be lost: muting at 0.7 stores
        // 0.7, and the next click gives 0.7 back to listener and slider.
        lastVolume = volumeSlider->value();
        AudioListener::volume(world()) = 0;
        volumeSlider->SetValue(0);
        if (muteButtonText) muteButtonText->text = "OFF";
        isMuted = true;
    }
}

CT_COMPONENT(AudioSettingsUI)

}  // namespace ct
