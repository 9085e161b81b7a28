// A laser that draws its own two-point line along its forward axis, as far as its ray reaches
// (only the layers of hitMask; an empty mask hits nothing), and acts once per newly hit object: a
// crater in the ground, a structure blast on a "Collapsable" part, and an explosion copy for any
// hit at all. While the ray stays on one object nothing more happens; a ray that hits nothing
// forgets the object.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class LineRenderer;
class TerrainDeformer;

class BulletLaser : public Component {
public:
    float maxDistance = 100;
    LayerMask hitMask;
    bool alwaysOn = true;
    Template explosionPrefab;
    float explosionForce = 100;
    float explosionRadius = 10;
    int jangkauan = 5;
    std::shared_ptr<AudioClip> groundHitSound;
    std::shared_ptr<AudioClip> collapsableHitSound;
    float craterSize = 5;
    float craterDepth = 0.02f;
    Ref<TerrainDeformer> terrainDeformer;  // found on the "pengaturan" object when not set
    float meshDeformRadius = 5;
    float meshDeformDepth = 0.5f;

    void Awake() override;
    void Update() override;
    void FireLaser();
    void HandleHit(Ref<Collider> other, Vec3 hitPoint);
    // A fully 3-D one-shot with the audio source's default distances (see OneShotSound).
    void PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume);
    static void Describe(Schema<BulletLaser>& s);

private:
    Ref<LineRenderer> lr;
    Ref<GameObject> lastHitObj;
};

}  // namespace ct
