/*
 * Compares the tag of the object it collided with and, for "Missile" or "Laser", switches the
 * effect on through ActivateExplosion, which is also offered as an operation and does nothing when
 * no effect is set.
 */
#include "game/munitions/ExplosionOnHit.h"

namespace ct {

void ExplosionOnHit::Describe(Schema<ExplosionOnHit>& s) {
    s.Field("explosionObject", &ExplosionOnHit::explosionObject);
    s.Operation("ActivateExplosion", &ExplosionOnHit::ActivateExplosion);
}

void ExplosionOnHit::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (other && (other->CompareTag("Missile") || other->CompareTag("Laser"))) ActivateExplosion();
}

void ExplosionOnHit::ActivateExplosion() {
    if (explosionObject) explosionObject->SetActive(true);
}

CT_COMPONENT(ExplosionOnHit)

}  // namespace ct
