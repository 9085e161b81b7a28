/*
 * Prepares a munition in Awake and spends it in OnCollisionEnter. Awake looks for a terrain
 * deformer, schedules the end of the munition's life and starts the flying sound. The collision
 * then branches on the tag of what was hit, using the deformer for ground and CollapseAround for
 * building parts, and finishes with steps shared by all tags. Impact sounds and the explosion
 * effect live on objects of their own, because the munition is normally removed in the same call.
 */
#include "game/munitions/MissileScript.h"

#include <charconv>
#include <string>

#include "game/world/CarExplodable.h"
#include "game/world/DebrisBudget.h"
#include "game/world/MeshDeformer.h"
#include "game/world/TerrainDeformer.h"

namespace ct {

namespace {
constexpr float IMPACT_SOUND_VOLUME = 2;
constexpr float EXPLOSION_LIFETIME = 2;
constexpr float BODY_PART_LIFETIME = 10;
constexpr float LOOSE_PART_LIFETIME = 2;
constexpr float LOOSE_PART_PUSH = 0.5f;
constexpr float COLLAPSE_FORCE = 100;
constexpr float COLLAPSE_FORCE_RADIUS = 10;
constexpr float COLLAPSE_UPWARDS = 3;

// Numbers in log lines read as the level author typed them: 5, 0.02, 0.5.
std::string Num(float v) {
    // The shortest text for a float fits easily in 32 characters. to_chars writes no terminating
    // zero, so the string is built from the start and end pointers.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

void MissileScript::Describe(Schema<MissileScript>& s) {
    s.Field("explosionPrefab", &MissileScript::explosionPrefab);
    s.Field("DamagePower", &MissileScript::DamagePower);
    s.Field("particle_following", &MissileScript::particle_following);
    s.Field("jangkauan", &MissileScript::jangkauan);
    s.Header("Crater Settings");
    s.Field("craterSize", &MissileScript::craterSize);
    s.Field("craterDepth", &MissileScript::craterDepth);
    s.Header("Mesh Deformation Settings");
    s.Field("meshDeformRadius", &MissileScript::meshDeformRadius);
    s.Field("meshDeformDepth", &MissileScript::meshDeformDepth);
    s.Header("Sound Settings");
    s.Field("groundHitSound", &MissileScript::groundHitSound);
    s.Field("collapsableHitSound", &MissileScript::collapsableHitSound);
    s.Field("missileFlyingSound", &MissileScript::missileFlyingSound);
    s.Private("audioSource", &MissileScript::audioSource);
    s.Header("Missile Settings");
    s.Field("destroyOnImpact", &MissileScript::destroyOnImpact);
    s.Field("terrainDeformer", &MissileScript::terrainDeformer);
    s.Field("autoDestroyTime", &MissileScript::autoDestroyTime);
    s.Operation("PlayClipAtPointCustom", &MissileScript::PlayClipAtPointCustom);
}

void MissileScript::Awake() {
    // Finding no deformer is not fatal: a ground hit then leaves no crater or colour, while the
    // sound, the effect and the removal still happen.
    if (!terrainDeformer) {
        if (GameObject* settings = world().FindWithTag("pengaturan")) {
            terrainDeformer = settings->GetComponent<TerrainDeformer>();
            if (terrainDeformer)
                log().Info("TerrainDeformer otomatis ter-assign dari tag 'pengaturan'");
            else
                log().Warning("GameObject dengan tag 'pengaturan' tidak punya komponen TerrainDeformer!");
        } else {
            log().Warning("Tidak ditemukan GameObject dengan tag 'pengaturan'.");
        }
    }
    world().Destroy(gameObject(), autoDestroyTime);

    AudioSource* src = gameObject()->AddComponent<AudioSource>();
    // Playback is started by hand below, and only when there is a clip.
    src->playOnAwake = false;
    src->loop = false;
    src->spatialBlend = 0;
    src->minDistance = 5;
    src->maxDistance = 100;
    audioSource = src;
    if (missileFlyingSound) {
        src->clip = missileFlyingSound;
        src->Play();
    }
}

void MissileScript::OnCollisionEnter(const Collision& collision) {
    // Contacts of one physics step arrive together; a munition already on its way out has had
    // its impact and must not dig a second crater in the same step.
    if (destroyOnImpact && gameObject()->IsDestroying()) return;
    // With destroyOnImpact off the munition stays, and later contacts run through all the steps
    // below again.
    Collider* other = collision.collider;
    if (!other) return;
    GameObject* otherObject = other->gameObject();
    // When no contact point is reported, the munition's own position stands in, so craters and
    // dents still have a centre.
    Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;

    // This comes before the tag branches and does not depend on them: a car explodes whatever its
    // tag is, and the branch for that tag still runs afterwards.
    if (auto* car = otherObject->GetComponent<CarExplodable>()) car->Explode();
    if (audioSource && audioSource->isPlaying()) audioSource->Stop();

    if (otherObject->CompareTag("Ground")) {
        if (groundHitSound) PlayClipAtPointCustom(groundHitSound, transform().position(), IMPACT_SOUND_VOLUME);
        if (terrainDeformer) {
            log().Info("kena terrain");
            terrainDeformer->MakeCrater(point, craterSize, craterDepth);
            log().Info("Crater dibuat size=" + Num(craterSize) + ", depth=" + Num(craterDepth));
            terrainDeformer->PaintColor(point, craterSize);
        }
    } else if (otherObject->CompareTag("Collapsable")) {
        if (collapsableHitSound)
            PlayClipAtPointCustom(collapsableHitSound, transform().position(), IMPACT_SOUND_VOLUME);
        // Two points are passed on: the search and the push start from the munition's position,
        // the dents from the point of contact.
        CollapseAround(transform().position(), point);
    }
    // "Enemy", "Natural" and every other tag: only the common steps below.

    if (explosionPrefab) {
        GameObject* fx = world().Instantiate(explosionPrefab, transform().position(), Quat::Identity());
        // The effect gets its own removal time, as nothing else here ends it once the munition is
        // gone.
        if (fx) world().Destroy(fx, EXPLOSION_LIFETIME);
    }
    // A trail still parented to the munition would be removed along with it. Passing true keeps
    // its place in the world when it is detached.
    if (particle_following) particle_following->SetParent(nullptr, true);
    if (destroyOnImpact) world().Destroy(gameObject());
}

void MissileScript::CollapseAround(Vec3 center, Vec3 contactPoint) {
    for (Collider* c : Physics::OverlapSphere(world(), center, static_cast<float>(jangkauan), ALL_LAYERS)) {
        GameObject* part = c->gameObject();
        // The search covers all layers, so ground, cars or the munition itself may turn up in it;
        // only the tag decides what comes loose.
        if (!part->CompareTag("Collapsable")) continue;
        if (auto* rb = part->GetComponent<Rigidbody>()) {
            // Forces and gravity do not move a kinematic body, so the part is released before it
            // is pushed.
            rb->isKinematic = false;
            rb->useGravity = true;
            // The force reaches 10 units, twice the default search radius of 5, so parts at the
            // edge of the search are still pushed. If jangkauan is raised above 10, parts farther
            // out come loose without a push.
            rb->AddExplosionForce(COLLAPSE_FORCE, center, COLLAPSE_FORCE_RADIUS, COLLAPSE_UPWARDS, ForceMode::Force);
            world().Destroy(part, BODY_PART_LIFETIME);
            DebrisBudget::Of(world()).Add(part);
        } else {
            // The removal is delayed, so the part can still be moved and dented below.
            world().Destroy(part, LOOSE_PART_LIFETIME);
            // Without a body to push, the part is shifted once, straight away from the centre: one
            // lying 2 units off along x ends up at 2.5.
            Vec3 away = (part->transform.position() - center).Normalized();
            part->transform.SetPosition(part->transform.position() + away * LOOSE_PART_PUSH);
        }
        // Every part is dented around the munition's contact point, not around its own position.
        if (auto* deformer = part->GetComponent<MeshDeformer>()) {
            deformer->MakeCrater(contactPoint, meshDeformRadius, meshDeformDepth);
            log().Info("Mesh collapsable terdeformasi | radius=" + Num(meshDeformRadius) +
                       ", depth=" + Num(meshDeformDepth));
        }
    }
}

void MissileScript::PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume) {
    // Leaves before an object is made for a missing clip, whose length is read at the end to time
    // the removal.
    if (!clip) return;
    GameObject* go = world().CreateGameObject("OneShotAudio");
    go->transform.SetPosition(position);
    AudioSource* src = go->AddComponent<AudioSource>();
    src->clip = clip;
    src->volume = volume;  // above 1 on purpose: the impact sounds are meant to be loud
    src->spatialBlend = 0;
    src->minDistance = 1;
    src->maxDistance = 100;
    src->Play();
    world().Destroy(go, clip->length);
}

CT_COMPONENT(MissileScript)

}  // namespace ct
