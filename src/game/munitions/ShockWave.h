// The growing shock-wave sphere (a trigger): plays its sound each time it reaches the object
// tagged "Player".
#pragma once

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class ShockWave : public Component {
public:
    Ref<AudioSource> shockwaveSound;

    void OnTriggerEnter(Collider& other) override;

    static void Describe(Schema<ShockWave>& s);
};

}  // namespace ct
