#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

// Turns a car into a burning wreck once: effects detached and started, sounds, the car hidden,
// no longer colliding or pushed, and deactivated `disableDelay` seconds later.
class CarExplodable : public Component {
public:
    Ref<GameObject> explosionEffect;
    Ref<GameObject> fireEffect;
    std::shared_ptr<AudioClip> explosionSound;
    std::shared_ptr<AudioClip> fireLoopSound;
    float explosionVolume = 1;
    float fireVolume = 0.6f;
    float disableDelay = 0.1f;
    bool hasExploded = false;
    Ref<AudioSource> fireAudioSource;

    void Awake() override;
    void Explode();
    void DisableCar();
    static void Describe(Schema<CarExplodable>& s);
};

}  // namespace ct
