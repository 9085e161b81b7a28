/*
 * Turns a beam's hit point into physical damage and sound. The blast walks the colliders round the
 * point and treats each part on its own. The two sound methods build their source in the same way
 * and differ in who removes it: the one that plays also schedules the removal.
 */
#include "game/beams/BeamHits.h"

#include "game/world/MeshDeformer.h"
#include "platform/physics.h"

namespace ct {

namespace {
constexpr float LOOSENED_PART_LIFETIME = 10;
}

void StructureBlast::Apply(World& w, Vec3 point) const {
    for (Collider* c : Physics::OverlapSphere(w, point, reach, ALL_LAYERS)) {
        GameObject* part = c->gameObject();
        if (!part->CompareTag("Collapsable")) continue;
        if (auto* rb = part->GetComponent<Rigidbody>()) {
            // A kinematic body ignores forces, so it has to be released before the push.
            rb->isKinematic = false;
            rb->useGravity = true;
            rb->AddExplosionForce(force, point, forceRadius, upwardsModifier, ForceMode::Force);
            w.Destroy(part, LOOSENED_PART_LIFETIME);
        }
        // Stands outside the body check, so a part without a Rigidbody is still dented.
        if (auto* deformer = part->GetComponent<MeshDeformer>()) deformer->MakeCrater(point, deformRadius, deformDepth);
    }
}

AudioSource* OneShotSound::Make(World& w, Vec3 position) const {
    GameObject* go = w.CreateGameObject("OneShotAudio");
    go->transform.SetPosition(position);
    AudioSource* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->spatialBlend = spatialBlend;
    if (minDistance >= 0) src->minDistance = minDistance;
    if (maxDistance >= 0) src->maxDistance = maxDistance;
    return src;
}

GameObject* OneShotSound::Play(World& w, const std::shared_ptr<AudioClip>& clip, Vec3 position, float volume) const {
    if (!clip) return nullptr;
    AudioSource* src = Make(w, position);
    src->clip = clip;
    src->volume = volume;
    src->Play();
    w.Destroy(src->gameObject(), clip->length);
    return src->gameObject();
}

}  // namespace ct
