#include "game/munitions/MissileExplosionTrigger.h"

#include "game/munitions/BeamLines.h"

namespace ct {

void MissileExplosionTrigger::Describe(Schema<MissileExplosionTrigger>& s) {
    s.Header("Tag yang bisa memicu ledakan");
    s.Field("missileTag", &MissileExplosionTrigger::missileTag);
    s.Field("laserTag", &MissileExplosionTrigger::laserTag);
    s.Header("Laser Settings");
    s.Field("laserMaxDistance", &MissileExplosionTrigger::laserMaxDistance);
    s.Operation("HitByLaser", &MissileExplosionTrigger::HitByLaser);
    s.Operation("HitBymisile", &MissileExplosionTrigger::HitBymisile);
    s.Operation("StartExplosion", &MissileExplosionTrigger::StartExplosion);
}

void MissileExplosionTrigger::OnCollisionEnter(const Collision& collision) {
    if (!collision.collider || !collision.collider->CompareTag(missileTag)) return;
    if (collision.gameObject) world().Destroy(collision.gameObject);
    Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
    StartExplosion(point);
    log().Info("oncolisonmisile");
}

void MissileExplosionTrigger::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(missileTag)) return;
    GameObject* missile = other.gameObject();
    Vec3 pos = missile->transform.position();
    world().Destroy(missile);
    StartExplosion(pos);
    log().Info("ontrigeredmisile");
}

void MissileExplosionTrigger::Update() {
    // Every explodable object asks about the same emitters and lines: the emitters are looked up
    // when the world's objects change, the ray of each is cast once a frame.
    BeamLines& lines = BeamLines::Of(world());
    const std::vector<GameObject*>& tagged = lines.Tagged(laserTag);
    if (tagged.empty()) return;
    // A copy: an explosion below may make objects, which changes the tagged list.
    std::vector<GameObject*> emitters = tagged;
    Collider* own = GetComponent<Collider>();
    if (!own) return;
    // Several emitters on the same object in one frame each explode it again; the object is only
    // removed at the end of the frame, and "Explode" receivers are expected to be idempotent.
    for (GameObject* e : emitters) {
        // The line's first hit can be this object only if the line meets it at all; asking this
        // one collider is far cheaper than the line's cast through the whole town, which is then
        // made only for lines that pass through an explodable object.
        RaycastHit mine;
        if (!own->Raycast(Ray{e->transform.position(), e->transform.forward()}, mine, laserMaxDistance)) continue;
        const RaycastHit* hit = lines.FirstHit(*e, laserMaxDistance);
        if (hit && hit->collider == own) StartExplosion(hit->point);
    }
}

void MissileExplosionTrigger::HitByLaser(Vec3 hitPoint) { StartExplosion(hitPoint); }

void MissileExplosionTrigger::HitBymisile(Vec3 hitPoint) { StartExplosion(hitPoint); }

void MissileExplosionTrigger::StartExplosion(Vec3 /*pos*/) {
    gameObject()->BroadcastMessage("Explode");
    world().Destroy(gameObject());
}

CT_COMPONENT(MissileExplosionTrigger)

}  // namespace ct
