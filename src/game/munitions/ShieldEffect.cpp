/*
 * Swaps the renderer's shared material on contact and lets a countdown in Update swap it back.
 * `isHit` marks a running countdown, so Update does nothing between flashes.
 */
#include "game/munitions/ShieldEffect.h"

namespace ct {

void ShieldEffect::Describe(Schema<ShieldEffect>& s) {
    s.Header("Efek Shield");
    s.Field("normalMaterial", &ShieldEffect::normalMaterial);
    s.Field("hitMaterial", &ShieldEffect::hitMaterial);
    s.Field("effectDuration", &ShieldEffect::effectDuration);
    s.Private("rend", &ShieldEffect::rend);
    s.Private("timer", &ShieldEffect::timer);
    s.Private("isHit", &ShieldEffect::isHit);
}

void ShieldEffect::Start() {
    rend = GetComponent<Renderer>();
    if (normalMaterial && rend) rend->SetSharedMaterial(normalMaterial);
}

void ShieldEffect::OnCollisionEnter(const Collision&) {
    // Without a hit material no flash begins, and flashing() stays false.
    if (!hitMaterial) return;
    if (rend) rend->SetSharedMaterial(hitMaterial);
    isHit = true;
    timer = effectDuration;
}

void ShieldEffect::Update() {
    if (!isHit) return;
    timer -= world().time.deltaTime;
    // The flash ends on the first frame at or past the duration, so it can run slightly over.
    if (timer <= 0) {
        if (rend) rend->SetSharedMaterial(normalMaterial);
        isHit = false;
    }
}

CT_COMPONENT(ShieldEffect)

}  // namespace ct
