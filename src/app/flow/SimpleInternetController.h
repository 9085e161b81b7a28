// On each change of the checker's status: the no-internet pop-ups show unless the internet is
// available (checker connected and a route reported), and the online-only objects show only when
// it is. A walled garden, a pending check and a device without a route all count as offline.
// Until the first change both lists keep the state the level author gave them. The back key quits.
#pragma once

#include <vector>

#include "platform/core.h"

namespace ct {

class SimpleInternetController : public Component {
public:
    std::vector<Ref<GameObject>> popup;          // empty: every object tagged "noinet"
    std::vector<Ref<GameObject>> onlineObjects;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void CheckNow();
    void OnNetStatusChanged();
    bool IsInternetAvailable();
    static void SetObjectsActive(const std::vector<Ref<GameObject>>& objects, bool active);
    static void Describe(Schema<SimpleInternetController>& s);

private:
    int subscription = 0;
};

}  // namespace ct
