/*
 * Casts a ray of its own each frame, apart from the one that draws the beam, and picks damage and
 * sound by the tag of what it struck. Awake looks up the beam and the terrain deformer first,
 * because Update takes its ray length from the beam and does nothing without one. Hit sounds share
 * one audio object, made at the first sound and given a delayed removal when the component is
 * destroyed.
 */
#include "game/beams/LaserDestroyer.h"

#include <algorithm>

#include "game/beams/BeamHits.h"
#include "game/beams/EGA_Laser.h"
#include "game/world/TerrainDeformer.h"
#include "platform/physics.h"

namespace ct {

namespace {
constexpr float HIT_VOLUME = 2;
constexpr float EXPLOSION_LIFETIME = 0.01f;
// In field order: spatialBlend, minDistance, maxDistance.
constexpr OneShotSound HIT_SOUND{1, 1, 50};
}  // namespace

void LaserDestroyer::Describe(Schema<LaserDestroyer>& s) {
    s.Field("explosionPrefab", &LaserDestroyer::explosionPrefab);
    s.Field("groundHitSound", &LaserDestroyer::groundHitSound);
    s.Field("collapsableHitSound", &LaserDestroyer::collapsableHitSound);
    s.Field("craterSize", &LaserDestroyer::craterSize);
    s.Field("craterDepth", &LaserDestroyer::craterDepth);
    s.Field("meshDeformRadius", &LaserDestroyer::meshDeformRadius);
    s.Field("meshDeformDepth", &LaserDestroyer::meshDeformDepth);
    s.Field("explosionForce", &LaserDestroyer::explosionForce);
    s.Field("explosionRadius", &LaserDestroyer::explosionRadius);
    s.Field("upwardsModifier", &LaserDestroyer::upwardsModifier);
    s.Field("jangkauan", &LaserDestroyer::jangkauan);
    s.Private("laser", &LaserDestroyer::laser);
    s.Private("terrainDeformer", &LaserDestroyer::terrainDeformer);
    s.Private("hitVoice", &LaserDestroyer::hitVoice);
    s.Operation("SpawnExplosion", &LaserDestroyer::SpawnExplosion);
    s.Operation("PlayClipAtPointCustom", &LaserDestroyer::PlayClipAtPointCustom);
}

void LaserDestroyer::Awake() {
    laser = GetComponent<EGA_Laser>();
    if (GameObject* settings = world().FindWithTag("pengaturan")) terrainDeformer = settings->GetComponent<TerrainDeformer>();
}

void LaserDestroyer::Update() {
    EGA_Laser* beam = laser.get();
    if (!beam) return;
    RaycastHit hit;
    // Runs every frame, while the beam is redrawn only on every raycastInterval-th, so on a moving
    // laser the damage can land slightly away from the drawn end.
    if (!Physics::Raycast(world(), transform().position(), transform().forward(), hit, beam->MaxLength)) return;
    GameObject* other = hit.collider->gameObject();
    if (other->CompareTag("Ground")) {
        if (groundHitSound) PlayClipAtPointCustom(groundHitSound, hit.point, HIT_VOLUME);
        if (TerrainDeformer* t = terrainDeformer.get()) {
            t->MakeCrater(hit.point, craterSize, craterDepth);
            t->PaintColor(hit.point, craterSize);
        }
    } else if (other->CompareTag("Collapsable")) {
        if (collapsableHitSound) PlayClipAtPointCustom(collapsableHitSound, hit.point, HIT_VOLUME);
        // Unlike BulletLaser, no last object is remembered: parts still in reach are pushed and
        // dented again on each frame that the ray hits a "Collapsable" part.
        StructureBlast{static_cast<float>(jangkauan), explosionForce, explosionRadius, upwardsModifier, meshDeformRadius,
                       meshDeformDepth}
            .Apply(world(), hit.point);
    } else {
        // Leaving here keeps the explosion below for the two tags above.
        return;
    }
    SpawnExplosion(hit.point);
}

void LaserDestroyer::SpawnExplosion(Vec3 pos) {
    if (!explosionPrefab) return;
    if (GameObject* fx = world().Instantiate(explosionPrefab, pos, Quat::Identity())) world().Destroy(fx, EXPLOSION_LIFETIME);
}

void LaserDestroyer::PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume) {
    if (!clip) return;
    AudioSource* src = hitVoice.get();
    // Reached at the first sound, or when the earlier sound object no longer exists.
    if (!src) {
        src = HIT_SOUND.Make(world(), position);
        hitVoice = src;
    }
    src->transform().SetPosition(position);
    src->PlayOneShot(clip, volume);
    // The later end wins: a 2-second clip started at 10 ends at 12, and a half-second clip started
    // at 10.1 must not pull that back to 10.6.
    hitVoiceEnds = std::max(hitVoiceEnds, world().time.time + static_cast<double>(clip->length));
}

void LaserDestroyer::OnDestroy() {
    // With hitVoiceEnds at 12 and the time at 11.5, the object goes after 0.5 seconds. Once all
    // sounds are over the difference is negative, and the lower limit makes the delay 0.
    if (AudioSource* src = hitVoice.get())
        world().Destroy(src->gameObject(), static_cast<float>(std::max(0.0, hitVoiceEnds - world().time.time)));
}

CT_COMPONENT(LaserDestroyer)

}  // namespace ct
