// The damage of an EGA_Laser beam, every frame its ray rests on something: on the ground a crater
// that deepens frame by frame and a scorch mark; on a "Collapsable" structure every part around
// the hit is set free and dented; each such hit makes its sound and a short-lived explosion copy.
// Its ray is as long as the beam's MaxLength. Other tags, or none, are passed over.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

class EGA_Laser;
class TerrainDeformer;

class LaserDestroyer : public Component {
public:
    Template explosionPrefab;
    std::shared_ptr<AudioClip> groundHitSound;
    std::shared_ptr<AudioClip> collapsableHitSound;
    float craterSize = 5;
    float craterDepth = 0.02f;  // normalised height units
    float meshDeformRadius = 5;
    float meshDeformDepth = 0.5f;
    float explosionForce = 100;
    float explosionRadius = 10;
    float upwardsModifier = 3;
    int jangkauan = 5;  // reach of the structure blast

    void Awake() override;
    void Update() override;
    void SpawnExplosion(Vec3 pos);
    // A fully 3-D one-shot between 1 and 50 units, from the laser's own "OneShotAudio" object
    // moved to `position`: a beam resting on the ground sounds every frame, and a new object a
    // frame for each beam only to be removed again is pure churn. Each call still starts its own
    // voice, so the overlapping hits sound as before.
    void PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume);
    // The sound object outlives the laser by what it still has to play.
    void OnDestroy() override;
    static void Describe(Schema<LaserDestroyer>& s);

private:
    Ref<EGA_Laser> laser;
    Ref<TerrainDeformer> terrainDeformer;
    Ref<AudioSource> hitVoice;
    double hitVoiceEnds = 0;  // game time at which the last hit sound started ends
};

}  // namespace ct
