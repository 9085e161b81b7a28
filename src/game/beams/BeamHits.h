// What the two destroying lasers do to what their rays hit, shared by both.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

// Every "Collapsable" collider within `reach` of `point`: a part with a body is set free (gravity
// on, pushed by an explosion force, continuous mode) and removed 10 seconds later; a part with a
// MeshDeformer is dented around the point. A part already caught keeps its first removal time.
struct StructureBlast {
    float reach = 5;
    float force = 100;
    float forceRadius = 10;
    float upwardsModifier = 3;
    float deformRadius = 5;
    float deformDepth = 0.5f;
    void Apply(World& w, Vec3 point) const;
};

// A temporary "OneShotAudio" object at `position` whose own source plays `clip` once, removed
// after the clip's length. Null (and nothing made) without a clip. A distance below 0 leaves the
// audio source's default.
struct OneShotSound {
    float spatialBlend = 1;
    float minDistance = -1;
    float maxDistance = -1;
    GameObject* Play(World& w, const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume) const;
    // The same "OneShotAudio" object and source, silent and kept: for a caller that plays its
    // one-shots on it and removes it itself.
    AudioSource* Make(World& w, Vec3 position) const;
};

}  // namespace ct
