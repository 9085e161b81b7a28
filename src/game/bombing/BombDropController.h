// Turns the player's taps into a target marker on the ground and the drop button into a released
// munition: by the catalogue entry's bomber plane, or straight down from above the marker.
//
// Scene notes: the scene needs a main camera; the ground (terrain, roads, squares) is tagged
// "Ground". The marker template is best without a collider, so that falling munitions never
// meet it. The drop button carries a UIButtonCaller pointing here.
#pragma once

#include "game/bombing/BombUIManager.h"
#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

class BombDropController : public Component {
public:
    Template markerPrefab;
    float dropHeight = 50;                 // above the marker, for drops without a plane
    Ref<GameObject> notifpeluruhabis;      // out-of-ammunition notice
    Ref<AudioSource> errorSound;           // plays its own clip once per refusal (optional)
    Ref<GameObject> notifAreaBelumDipilih; // target-area-not-chosen notice

    void Start() override;
    // Reads touch 0: a touch that begins outside the interface marks the ground under it.
    void Update() override;

    // Marks the farthest "Ground" hit under a screen point (pixels, z 0).
    void HandleTouch(Vec3 screenPos);
    void DropBomb();
    void error_Sound();
    Task ShowNotifPeluruHabis(float duration);
    Task ShowNotifAreaBelumDipilih(float duration);

    // The marker now in the scene, or none.
    GameObject* marker() const { return currentMarker.get(); }

    static void Describe(Schema<BombDropController>& s);

private:
    Task ShowNotif(Ref<GameObject> notif, float duration);
    void RestartNotif(Task sequence);

    Ref<GameObject> currentMarker;
    Ref<BombUIManager> uiManager;
    // Only the last notice sequence is kept: a new notice stops the one before it.
    Coroutine notifCoroutine;
};

}  // namespace ct
