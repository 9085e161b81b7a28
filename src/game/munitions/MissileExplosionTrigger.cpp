#include "game/munitions/MissileExplosionTrigger.h"

#include "game/munitions/BeamLines.h"

#include <algorithm>
#include <cmath>

namespace ct {

namespace {

// How far a collider may have moved since the physics last placed it: a frame of the fastest
// car, with room to spare. The box test below only spares the exact test for lines far off.
constexpr float BOX_SLACK = 2;

// Whether the segment from `origin` along the unit `dir` for `length` meets the box.
bool SegmentMeetsBox(Vec3 origin, Vec3 dir, float length, Vec3 lo, Vec3 hi) {
    float enter = 0, exit = length;
    for (int a = 0; a < 3; ++a) {
        float o = origin[a], d = dir[a];
        if (std::fabs(d) < 1e-12f) {
            if (o < lo[a] || o > hi[a]) return false;
            continue;
        }
        float t0 = (lo[a] - o) / d, t1 = (hi[a] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    return true;
}

}  // namespace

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
    // The line's first hit can be this object only if the line meets it at all: first a box
    // around it, then the collider itself, both far cheaper than the line's cast through the
    // whole town, which is made only for lines that pass through an explodable object.
    Bounds box = own->bounds();
    Vec3 slack{BOX_SLACK, BOX_SLACK, BOX_SLACK};
    Vec3 lo = box.min() - slack, hi = box.max() + slack;
    for (GameObject* e : emitters) {
        Vec3 origin = e->transform.position(), dir = e->transform.forward().Normalized();
        if (!SegmentMeetsBox(origin, dir, laserMaxDistance, lo, hi)) continue;
        RaycastHit mine;
        if (!own->Raycast(Ray{origin, dir}, mine, laserMaxDistance)) continue;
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
