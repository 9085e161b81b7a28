// A munition that gathers the nearby objects bearing targetTag into a ring circling a hold
// point at the bomb, then hurls them outward: objects with a body get an impulse, others are
// carried along a straight line. Thrown objects and the bomb are removed after destroyDelay.
// Triggered on its first frame (autoTrigger) or by TriggerBomb.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class AbsorbAndThrowBomb : public Component {
public:
    std::string targetTag = "Collapsable";
    float absorbRange = 6;
    uint32_t detectionLayers = ALL_LAYERS;
    float absorbDuration = 1.2f;
    float pullSpeed = 10;
    int maxAbsorbCount = 50;

    float holdRadius = 0.6f;
    float orbitAngularSpeed = 180;  // degrees per second
    Ref<Transform> holdCenter;      // made on the first frame when not set

    float throwDistance = 8;
    float throwDuration = 0.5f;
    float throwRandomness = 0.4f;
    float throwUpward = 2;

    bool autoTrigger = false;

    bool destroyTargetsAfterRelease = true;
    bool destroyBombAfterRelease = true;
    float destroyDelay = 3;

    Ref<AudioSource> audioSource;
    std::shared_ptr<AudioClip> absorbSound;
    std::shared_ptr<AudioClip> releaseSound;

    // What adding the component in an editor does: the object's sphere collider becomes a
    // trigger of radius absorbRange, and an audio source is added when none is set.
    void Reset();
    void Start() override;
    void TriggerBomb();
    Task AbsorbRoutine();
    Task ThrowObject(Ref<Transform> obj, Vec3 targetPos);

    bool active() const { return isActive; }
    const std::vector<Ref<Transform>>& absorbedObjects() const { return absorbed; }

    static void Describe(Schema<AbsorbAndThrowBomb>& s);

private:
    Vec3 HoldPosition() const;
    void Release();

    std::vector<Ref<Transform>> absorbed;
    bool isActive = false;
};

}  // namespace ct
