/*
 * Plays the sound only if the entering collider's own object carries the tag and a sound is set.
 */
#include "game/munitions/ShockWave.h"

namespace ct {

void ShockWave::Describe(Schema<ShockWave>& s) { s.Field("shockwaveSound", &ShockWave::shockwaveSound); }

void ShockWave::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->tag() == "Player" && shockwaveSound) shockwaveSound->Play();
}

CT_COMPONENT(ShockWave)

}  // namespace ct
