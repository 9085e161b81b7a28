// The gate of a splash scene: while the device reports no network route the offline notice
// `bajingan` shows; from the first frame with a route on, the move to the target build index is
// scheduled 3 seconds of game time later and is not cancelled if the route goes again. The back
// key quits. The checker's own verdict is not consulted: the route report alone opens the gate.
#pragma once

#include "platform/core.h"

namespace ct {

class SplashGate : public Component {
public:
    Ref<GameObject> bajingan;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void CheckNow();
    void OnNetStatusChanged() {}
    // Ordinary load of the target build index.
    void LoadNextScene();

    static void Describe(Schema<SplashGate>& s);

protected:
    virtual int TargetBuildIndex() const = 0;

private:
    int subscription = 0;
};

}  // namespace ct
