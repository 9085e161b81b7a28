// Shows the scene's no-internet pop-ups (every object tagged "noinet") while the device reports
// no route, hides them once it reports one; never moves on. The back key quits.
#pragma once

#include <vector>

#include "platform/core.h"

namespace ct {

class DemoSceneControllersplash1 : public Component {
public:
    std::vector<Ref<GameObject>> popup;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void CheckNow();
    void OnNetStatusChanged();
    static void Describe(Schema<DemoSceneControllersplash1>& s);

private:
    void ShowPopups(bool on);
    int subscription = 0;
};

}  // namespace ct
