// The bomber plane: appears on a circle around the target at flying height, flies straight to the
// point above it, hovers for dropDelay, releases the munition pointing down, then turns away and
// is removed once far enough from the drop point. Its engine drones for its whole life.
//
// Template notes: the plane moves by its transform, so it needs no body; give it no collider
// either: it hovers within 2 units of the point where the munition appears, and a collider there
// would set the munition off in mid-air.
// The munition is released with its forward axis pointing down: model it nose along +Z.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/core.h"

namespace ct {

class AirplaneBomber : public Component {
public:
    std::vector<Template> bombPrefabs;   // the drop controller gives a one-element list
    int selectedBombIndex = 0;
    float dropDelay = 0.5f;              // hover time before the release, seconds
    float speed = 30;                    // units per second, both ways
    float dropHeight = 20;               // absolute height of the flight and of the drop point
    float destroyDistance = 60;          // from the drop point, on the way out
    float rotateSpeed = 90;              // degrees per second while turning away
    std::shared_ptr<AudioClip> airplaneSound;
    float airplaneVolume = 0.8f;

    // Puts the plane 80 to 120 units from the drop point above `markerPos`, facing it, and starts
    // the engine sound. The marker's own height is ignored: the drop point is at dropHeight.
    void SetTarget(Vec3 markerPos);
    // Out-of-range indexes are logged and keep the current choice.
    void SelectBomb(int index);
    void Update() override;
    Task DropBombAndWait();
    void OnDestroy() override;

    Vec3 dropPoint() const { return target; }

    static void Describe(Schema<AirplaneBomber>& s);

private:
    Vec3 RandomHorizontal(float minDistance, float maxDistance);

    Ref<AudioSource> audioSource;
    Vec3 target{};
    bool bombDropped = false;
    Vec3 randomTarget{};
    bool movingToRandom = false;
};

}  // namespace ct
