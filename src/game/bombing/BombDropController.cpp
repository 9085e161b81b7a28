/*
 * Keeps at most one target marker and spends it on a drop. Update passes a fresh touch outside the
 * interface to HandleTouch, which places or moves the marker; DropBomb later reads the marker's
 * position, asks the BombUIManager found in Start for the active entry, and takes one unit of
 * stock. It then spawns either a plane, which is handed the munition and the target, or the
 * munition itself. A drop without a marker or without stock is refused with a sound and a timed
 * notice.
 */
#include "game/bombing/BombDropController.h"

#include <algorithm>

#include "game/bombing/AirplaneBomber.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

namespace {
constexpr float TAP_RAY_LENGTH = 1000;
constexpr float PLANE_SPAWN_OFFSET = 10;
}  // namespace

void BombDropController::Describe(Schema<BombDropController>& s) {
    s.Field("markerPrefab", &BombDropController::markerPrefab);
    s.Field("dropHeight", &BombDropController::dropHeight);
    s.Private("currentMarker", &BombDropController::currentMarker);
    s.Private("uiManager", &BombDropController::uiManager);
    s.Field("notifpeluruhabis", &BombDropController::notifpeluruhabis);
    s.Field("errorSound", &BombDropController::errorSound);
    s.Field("notifAreaBelumDipilih", &BombDropController::notifAreaBelumDipilih);
    s.Operation("HandleTouch", &BombDropController::HandleTouch);
    s.Operation("DropBomb", &BombDropController::DropBomb);
    s.Operation("error_Sound", &BombDropController::error_Sound);
    s.Operation("ShowNotifPeluruHabis", &BombDropController::ShowNotifPeluruHabis);
    s.Operation("ShowNotifAreaBelumDipilih", &BombDropController::ShowNotifAreaBelumDipilih);
}

void BombDropController::Start() {
    uiManager = world().FindObjectOfType<BombUIManager>();
}

void BombDropController::Update() {
    Input& in = world().GetService<Input>();
    if (in.touchCount() == 0) return;
    Touch t = in.GetTouch(0);
    // Only the frame the finger goes down counts: holding or dragging never moves the marker.
    if (t.phase != TouchPhase::Began) return;
    // Without this test, a tap on the drop button would also move the marker to the ground behind
    // the button.
    if (world().GetService<EventSystem>().IsPointerOverGameObject(t.fingerId)) return;
    HandleTouch(Vec3(t.position.x, t.position.y, 0));
}

void BombDropController::HandleTouch(Vec3 screenPos) {
    Camera* cam = Camera::main(world());
    if (!cam) return;
    Ray ray = cam->ScreenPointToRay(screenPos);
    std::vector<RaycastHit> hits = Physics::RaycastAll(world(), ray, TAP_RAY_LENGTH);
    if (hits.empty()) return;
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // The farthest ground wins, so a tap that grazes a roof or a raised road still marks the
    // ground behind it.
    const RaycastHit* chosen = nullptr;
    // Hits are sorted nearest first, so walking backwards finds the farthest ground: with a tagged
    // road at 40, tagged terrain at 55 and an untagged wall at 70, the wall is skipped and the
    // terrain at 55 is chosen.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->collider && it->collider->CompareTag("Ground")) {
            chosen = &*it;
            break;
        }
    if (!chosen) return;
    if (!currentMarker) {
        currentMarker = world().Instantiate(markerPrefab, chosen->point, Quat::Euler(90, 0, 0));
    } else {
        currentMarker->transform.SetPosition(chosen->point);
    }
}

void BombDropController::RestartNotif(Task sequence) {
    // The earlier sequence must not run on: if a 3 second notice were shown again after 2 seconds,
    // the first run would hide it 1 second later.
    if (notifCoroutine) StopCoroutine(notifCoroutine);
    notifCoroutine = StartCoroutine(std::move(sequence));
}

void BombDropController::DropBomb() {
    if (!currentMarker) {
        error_Sound();
        RestartNotif(ShowNotifAreaBelumDipilih(2));
        return;
    }
    if (!uiManager) return;
    BombData* bomb = uiManager->GetSelectedBomb();
    if (!bomb) {
        log().Info("❌ Belum ada bomb yang dipilih!");
        return;
    }
    // Checked here as well as in UseBomb, because UseBomb returns nothing and the code below could
    // not tell a refusal from a spent unit.
    if (bomb->stock <= 0) {
        error_Sound();
        log().Info("❌ Stok bomb habis. Bisa munculkan reward ads di sini.");
        RestartNotif(ShowNotifPeluruHabis(3));
        return;
    }
    Vec3 markerPos = currentMarker->transform.position();
    // Copy what the drop needs before UseBomb: the entry stays valid, but keep the drop
    // independent of what the catalogue does with it.
    bool usePlane = bomb->usePlane;
    Template plane = bomb->linkedPlane;
    Template munition = bomb->bombPrefab;
    uiManager->UseBomb(markerPos);

    // An entry with usePlane set but no linkedPlane takes the direct drop below, from this
    // controller's dropHeight; a plane flies at its own dropHeight instead.
    if (usePlane && plane) {
        GameObject* spawned = world().Instantiate(
            plane, markerPos + Vec3(-PLANE_SPAWN_OFFSET, PLANE_SPAWN_OFFSET, 0), Quat::Identity());
        if (spawned) {
            if (auto* bomber = spawned->GetComponent<AirplaneBomber>()) {
                // The order matters: SelectBomb checks its index against this list, so the list
                // goes in first. SetTarget then replaces the spawn position given above with a
                // point on the approach circle.
                bomber->bombPrefabs = {munition};
                bomber->SelectBomb(0);
                bomber->SetTarget(markerPos);
            }
        }
    } else if (munition) {
        world().Instantiate(munition, markerPos + Vec3(0, dropHeight, 0), Quat::Identity());
    }
    world().Destroy(currentMarker);
    // With the handle cleared, the next DropBomb is refused until a new tap has placed a marker.
    currentMarker = nullptr;
}

void BombDropController::error_Sound() {
    if (errorSound && errorSound->clip) errorSound->PlayOneShot(errorSound->clip);
}

Task BombDropController::ShowNotif(Ref<GameObject> notif, float duration) {
    if (notif) notif->SetActive(true);
    co_await WaitForSeconds(duration);
    // Tested again because the notice object may have been destroyed during the wait.
    if (notif) notif->SetActive(false);
}

Task BombDropController::ShowNotifPeluruHabis(float duration) {
    return ShowNotif(notifpeluruhabis, duration);
}

Task BombDropController::ShowNotifAreaBelumDipilih(float duration) {
    return ShowNotif(notifAreaBelumDipilih, duration);
}

CT_COMPONENT(BombDropController)

}  // namespace ct
