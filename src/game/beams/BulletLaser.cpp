/*
 * Casts a ray along the object's forward axis, stretches the line to where the ray ends and hands
 * a hit to a handler that reacts once per object. Awake finds the line and the terrain deformer
 * before the first shot; from then on Update fires every frame while alwaysOn is set. The last hit
 * object is the state that links one shot to the next.
 */
#include "game/beams/BulletLaser.h"

#include "game/beams/BeamHits.h"
#include "game/world/TerrainDeformer.h"
#include "platform/render.h"

namespace ct {

namespace {
constexpr float HIT_VOLUME = 1;
constexpr float EXPLOSION_LIFETIME = 2;
constexpr float UPWARDS_MODIFIER = 3;
}  // namespace

void BulletLaser::Describe(Schema<BulletLaser>& s) {
    s.Field("maxDistance", &BulletLaser::maxDistance);
    s.Field("hitMask", &BulletLaser::hitMask);
    s.Field("alwaysOn", &BulletLaser::alwaysOn);
    s.Field("explosionPrefab", &BulletLaser::explosionPrefab);
    s.Field("explosionForce", &BulletLaser::explosionForce);
    s.Field("explosionRadius", &BulletLaser::explosionRadius);
    s.Field("jangkauan", &BulletLaser::jangkauan);
    s.Field("groundHitSound", &BulletLaser::groundHitSound);
    s.Field("collapsableHitSound", &BulletLaser::collapsableHitSound);
    s.Field("craterSize", &BulletLaser::craterSize);
    s.Field("craterDepth", &BulletLaser::craterDepth);
    s.Field("terrainDeformer", &BulletLaser::terrainDeformer);
    s.Field("meshDeformRadius", &BulletLaser::meshDeformRadius);
    s.Field("meshDeformDepth", &BulletLaser::meshDeformDepth);
    s.Private("lr", &BulletLaser::lr);
    s.Private("lastHitObj", &BulletLaser::lastHitObj);
    s.Operation("FireLaser", &BulletLaser::FireLaser);
    s.Operation("HandleHit", &BulletLaser::HandleHit);
    s.Operation("PlayClipAtPointCustom", &BulletLaser::PlayClipAtPointCustom);
}

void BulletLaser::Awake() {
    LineRenderer* line = GetComponent<LineRenderer>();
    lr = line;
    // FireLaser writes points 0 and 1, so both must exist by then.
    if (line && line->positionCount() < 2) line->SetPositionCount(2);
    // A deformer set in the level wins. With neither that nor one on the tagged object, ground
    // hits still sound and explode but leave no crater.
    if (!terrainDeformer)
        if (GameObject* settings = world().FindWithTag("pengaturan")) terrainDeformer = settings->GetComponent<TerrainDeformer>();
}

void BulletLaser::Update() {
    if (alwaysOn) FireLaser();
}

void BulletLaser::FireLaser() {
    Vec3 origin = transform().position();
    Vec3 direction = transform().forward();
    LineRenderer* line = lr.get();  // the level author must give the object a line
    RaycastHit hit;
    if (Physics::Raycast(world(), origin, direction, hit, maxDistance, hitMask)) {
        if (line) {
            line->SetPosition(0, origin);
            line->SetPosition(1, hit.point);
        }
        HandleHit(hit.collider, hit.point);
    } else {
        if (line) {
            line->SetPosition(0, origin);
            // With maxDistance 100, an origin of (0, 1, 0) and a forward of (0, 0, 1), the line
            // ends at (0, 1, 100).
            line->SetPosition(1, origin + direction * maxDistance);
        }
        lastHitObj = nullptr;
    }
}

void BulletLaser::HandleHit(Ref<Collider> otherRef, Vec3 hitPoint) {
    Collider* other = otherRef.get();
    if (!other) return;
    GameObject* obj = other->gameObject();
    // Only the latest object is remembered, so a ray that sweeps from one part to a second and
    // back acts on the first one twice.
    if (lastHitObj == obj) return;
    // Stored before the tags are looked at, so an object with neither tag also gets just one
    // explosion while the ray rests on it.
    lastHitObj = obj;
    if (obj->CompareTag("Ground")) {
        if (groundHitSound) PlayClipAtPointCustom(groundHitSound, hitPoint, HIT_VOLUME);
        if (TerrainDeformer* t = terrainDeformer.get()) t->MakeCrater(hitPoint, craterSize, craterDepth);
    } else if (obj->CompareTag("Collapsable")) {
        if (collapsableHitSound) PlayClipAtPointCustom(collapsableHitSound, hitPoint, HIT_VOLUME);
        // The reach decides which colliders are gathered, and explosionRadius only shapes the
        // push: with the defaults, a part 7 units away is left alone although the force radius is
        // 10.
        StructureBlast{static_cast<float>(jangkauan), explosionForce, explosionRadius, UPWARDS_MODIFIER, meshDeformRadius,
                       meshDeformDepth}
            .Apply(world(), hitPoint);
    }
    if (explosionPrefab)
        if (GameObject* fx = world().Instantiate(explosionPrefab, hitPoint, Quat::Identity())) world().Destroy(fx, EXPLOSION_LIFETIME);
}

void BulletLaser::PlayClipAtPointCustom(std::shared_ptr<AudioClip> clip, Vec3 position, float volume) {
    OneShotSound{}.Play(world(), clip, position, volume);
}

CT_COMPONENT(BulletLaser)

}  // namespace ct
