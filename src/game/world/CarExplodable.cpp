/*
 * Swaps the car for its blast and fire in a single call, which `hasExploded` lets through once.
 * Awake prepares the looping fire source that Explode later starts. The order in Explode matters:
 * effects leave the car's hierarchy before the car is hidden, and a delayed DisableCar ends the
 * sequence.
 */
#include "CarExplodable.h"

#include "platform/physics.h"
#include "platform/render.h"

namespace ct {

void CarExplodable::Awake() {
    auto* src = gameObject()->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->loop = true;
    src->spatialBlend = 0;
    // Volume and clip are taken here, so changing fireVolume or fireLoopSound after Awake does not
    // reach the source.
    src->volume = fireVolume;
    src->clip = fireLoopSound;
    src->minDistance = 5;
    src->maxDistance = 100;
    fireAudioSource = src;
}

void CarExplodable::Explode() {
    if (hasExploded) return;
    // Set before any effect starts, so a call arriving during the explosion returns at the test
    // above.
    hasExploded = true;
    Vec3 where = transform().position();
    if (GameObject* fx = explosionEffect.get()) {
        // Detached while keeping its world place. Left as a child, it would have its renderers
        // switched off by the loop below and go inactive with the car.
        fx->transform.SetParent(nullptr, true);
        fx->SetActive(true);
        if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
    }
    if (GameObject* fire = fireEffect.get()) {
        fire->transform.SetParent(nullptr, true);
        fire->SetActive(true);
    }
    if (explosionSound) {
        AudioSource::PlayClipAtPoint(world(), explosionSound, where, explosionVolume);
        log().Info("bunyi");
    }
    if (fireLoopSound && fireAudioSource) fireAudioSource->Play();
    for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) r->SetEnabled(false);
    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
    if (auto* rb = GetComponent<Rigidbody>()) rb->isKinematic = true;
    // The method is named by a string, so renaming DisableCar means changing this text too.
    Invoke("DisableCar", disableDelay);
}

void CarExplodable::DisableCar() { gameObject()->SetActive(false); }

void CarExplodable::Describe(Schema<CarExplodable>& s) {
    s.Field("explosionEffect", &CarExplodable::explosionEffect);
    s.Field("fireEffect", &CarExplodable::fireEffect);
    s.Field("explosionSound", &CarExplodable::explosionSound);
    s.Field("fireLoopSound", &CarExplodable::fireLoopSound);
    s.Field("explosionVolume", &CarExplodable::explosionVolume);
    s.Field("fireVolume", &CarExplodable::fireVolume);
    s.Header("Settings");
    s.Field("disableDelay", &CarExplodable::disableDelay);
    s.Private("hasExploded", &CarExplodable::hasExploded);
    s.Private("fireAudioSource", &CarExplodable::fireAudioSource);
    s.Operation("Explode", &CarExplodable::Explode);
    s.Operation("DisableCar", &CarExplodable::DisableCar);
}

CT_COMPONENT(CarExplodable)

}  // namespace ct
