// The camera boundary: when its object touches an object with the watched tag, a warning shows
// for one second. Touches while it shows are ignored. It moves and clamps nothing itself.
#pragma once

#include "platform/core.h"
#include "platform/physics.h"

namespace ct {

class KameraPembatas : public Component {
public:
    Ref<GameObject> uiToShow;
    std::string carTag = "pembatas";
    bool hasActivated = false;
    static void Describe(Schema<KameraPembatas>& s);

    void OnCollisionEnter(const Collision& c) override;
    Task ShowUIForSeconds(float duration);
};

}  // namespace ct
