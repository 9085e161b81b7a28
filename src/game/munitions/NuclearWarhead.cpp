/*
 * Digs the crater, sweeps once over the colliders in reach, then spawns the effect, in the same
 * way for a contact or for a call to the Detonate operation. The contact path tests `detonated`
 * first; Detonate sets it without testing it, so each direct call makes a blast. Freed bodies go
 * to the world's DebrisBudget, which may remove older pieces while the sweep is still running. The
 * warhead object is removed by the contact or by the timer from Awake, not by Detonate.
 */
#include "game/munitions/NuclearWarhead.h"

#include "game/world/CarExplodable.h"
#include "game/world/DebrisBudget.h"
#include "game/world/MeshFracture.h"
#include "game/world/TerrainDeformer.h"

namespace ct {

namespace {
// World units a part without a rigid body is shifted away from the blast, once.
constexpr float CRUMBLE_PUSH = 0.5f;
}

void NuclearWarhead::Describe(Schema<NuclearWarhead>& s) {
    s.Field("blastPrefab", &NuclearWarhead::blastPrefab);
    s.Header("Crater");
    s.Field("craterSize", &NuclearWarhead::craterSize);
    s.Field("craterDepth", &NuclearWarhead::craterDepth);
    s.Header("Release");
    s.Field("releaseRadius", &NuclearWarhead::releaseRadius);
    s.Field("releaseForce", &NuclearWarhead::releaseForce);
    s.Field("releaseUpwards", &NuclearWarhead::releaseUpwards);
    s.Field("partLifetime", &NuclearWarhead::partLifetime);
    s.Field("crumbleLifetime", &NuclearWarhead::crumbleLifetime);
    s.Field("terrainDeformer", &NuclearWarhead::terrainDeformer);
    s.Field("autoDestroyTime", &NuclearWarhead::autoDestroyTime);
    s.Private("detonated", &NuclearWarhead::detonated);
    s.Operation("Detonate", &NuclearWarhead::Detonate);
}

void NuclearWarhead::Awake() {
    // A deformer that is already set wins. With none found either, Detonate skips the crater and
    // scorch but does the rest.
    if (!terrainDeformer)
        if (GameObject* settings = world().FindWithTag("pengaturan")) terrainDeformer = settings->GetComponent<TerrainDeformer>();
    // Bounds the life of a warhead that never touches anything.
    world().Destroy(gameObject(), autoDestroyTime);
}

void NuclearWarhead::OnCollisionEnter(const Collision& collision) {
    // Contacts of one step arrive together: one blast per warhead.
    if (detonated) return;
    // A collision may list no contacts; the warhead's own position then serves as the blast point.
    Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
    Detonate(point);
    world().Destroy(gameObject());
}

int NuclearWarhead::Detonate(Vec3 point) {
    detonated = true;
    if (terrainDeformer) {
        terrainDeformer->MakeCrater(point, craterSize, craterDepth);
        // The scorch reaches past the crater: a craterSize of 24 paints 38.4.
        terrainDeformer->PaintColor(point, craterSize * 1.6f);
    }
    int freed = 0;
    DebrisBudget& debris = DebrisBudget::Of(world());
    for (Collider* c : Physics::OverlapSphere(world(), point, releaseRadius, ALL_LAYERS, QueryTriggerInteraction::Ignore)) {
        GameObject* go = c->gameObject();
        // Objects on their way out, such as pieces the budget took away earlier in this sweep, are
        // neither freed nor counted.
        if (go->IsDestroying()) continue;
        if (auto* car = go->GetComponent<CarExplodable>()) car->Explode();
        if (auto* fracture = go->GetComponent<MeshFracture>()) fracture->PaksaHancur(0);
        // Cars and fracture objects are dealt with above this test, so they need no tag and do not
        // count as freed.
        if (!go->CompareTag("Collapsable")) continue;
        ++freed;
        if (auto* rb = go->GetComponent<Rigidbody>()) {
            // The body must stop being kinematic before the force is added, since a kinematic body
            // does not answer to forces.
            rb->isKinematic = false;
            rb->useGravity = true;
            rb->AddExplosionForce(releaseForce, point, releaseRadius, releaseUpwards, ForceMode::Force);
            world().Destroy(go, partLifetime);
            debris.Add(go);
        } else {
            Vec3 away = go->transform.position() - point;
            // A part right at the blast point has no direction to normalize and stays put; one 3
            // units away ends up at 3.5.
            if (away.Magnitude() > 0.00001f) go->transform.SetPosition(go->transform.position() + away.Normalized() * CRUMBLE_PUSH);
            world().Destroy(go, crumbleLifetime);
        }
    }
    if (blastPrefab) world().Instantiate(blastPrefab, point, Quat::Identity());
    log().Info("☢️ Nuke: crater size=" + std::to_string(static_cast<int>(craterSize)) + ", parts released=" + std::to_string(freed));
    return freed;
}

CT_COMPONENT(NuclearWarhead)

}  // namespace ct
