/*
 * Plays the assigned source when the pointer enters; without a source, or while it is playing,
 * nothing happens.
 */
#include "app/flow/TouchHoverSound.h"

namespace ct {

void TouchHoverSound::Describe(Schema<TouchHoverSound>& s) { s.Field("audioSource", &TouchHoverSound::audioSource); }

void TouchHoverSound::OnPointerEnter(PointerEventData&) {
    if (audioSource && !audioSource->isPlaying()) audioSource->Play();
}

CT_COMPONENT(TouchHoverSound)

}  // namespace ct
