/*
 * Registers listeners with the world's audio service as they are enabled; the service also holds
 * the master volume.
 */
#include "../audio.h"
#include "AudioService.h"

namespace ct {

float& AudioListener::volume(World& w) { return w.GetService<AudioService>().masterVolume; }

void AudioListener::OnEnable() { world().GetService<AudioService>().AddListener(this); }

void AudioListener::Describe(Schema<AudioListener>&) {}

CT_COMPONENT(AudioListener)

}  // namespace ct
