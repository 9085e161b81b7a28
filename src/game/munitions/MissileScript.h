// The impact munition: falls or flies under physics and acts on its first contact. A car it
// touches explodes; the ground gets a crater and a scorch mark; a "Collapsable" building part
// releases every "Collapsable" part around it (pushed, dented, removed after a delay). Then the
// explosion effect appears and the munition removes itself.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class TerrainDeformer;

class MissileScript : public Component {
public:
    Template explosionPrefab;
    int DamagePower = 25;                    // for the level author's notes; nothing reads it
    Ref<Transform> particle_following;       // trail that stays in the world after the impact
    int jangkauan = 5;                       // radius of the collapse search around the impact
    float craterSize = 5;                    // crater radius, and the scorch radius
    float craterDepth = 0.02f;
    float meshDeformRadius = 5;
    float meshDeformDepth = 0.5f;
    std::shared_ptr<AudioClip> groundHitSound;
    std::shared_ptr<AudioClip> collapsableHitSound;
    std::shared_ptr<AudioClip> missileFlyingSound;
    bool destroyOnImpact = true;
    Ref<TerrainDeformer> terrainDeformer;    // found on the "pengaturan" object when not set
    float autoDestroyTime = 10;              // lifetime from creation, hit or not

    void Awake() override;
    void OnCollisionEnter(const Collision& collision) override;

    // A temporary "OneShotAudio" object with its own two-dimensional source, removed after the
    // clip's length. It does not depend on this munition, so it outlives the impact.
    void PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume);

    static void Describe(Schema<MissileScript>& s);

private:
    void CollapseAround(Vec3 center, Vec3 contactPoint);

    Ref<AudioSource> audioSource;
};

}  // namespace ct
