/*
 * Deactivates the tagged objects and keeps references to them, then lets the base class subscribe
 * and start its check.
 */
#include "app/flow/splash.h"

namespace ct {

void splash::Describe(Schema<splash>& s) {
    s.Inherit<SplashGate>();
    s.Private("jsons", &splash::jsons);
}

void splash::Awake() {
    jsons.clear();
    for (GameObject* go : world().FindGameObjectsWithTag("json")) {
        jsons.emplace_back(go);
        go->SetActive(false);
    }
    SplashGate::Awake();
}

CT_COMPONENT(splash)

}  // namespace ct
