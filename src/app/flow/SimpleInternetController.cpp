/*
 * Switches two groups of objects by whether the internet is available: popup while it is not,
 * onlineObjects while it is. Awake gathers the pop-ups, subscribes to Connectivity and starts a
 * check. A status change then runs OnNetStatusChanged, which asks IsInternetAvailable and sets
 * both groups.
 */
#include "app/flow/SimpleInternetController.h"

#include "platform/ads.h"
#include "platform/connectivity.h"
#include "platform/input.h"

namespace ct {

void SimpleInternetController::Describe(Schema<SimpleInternetController>& s) {
    s.Field("popup", &SimpleInternetController::popup);
    s.Field("onlineObjects", &SimpleInternetController::onlineObjects);
    s.Operation("CheckNow", &SimpleInternetController::CheckNow);
    s.Operation("OnNetStatusChanged", &SimpleInternetController::OnNetStatusChanged);
    s.Operation("IsInternetAvailable", &SimpleInternetController::IsInternetAvailable);
}

void SimpleInternetController::Awake() {
    // A list set in the scene wins; the tag search only fills an empty one.
    if (popup.empty())
        for (GameObject* go : world().FindGameObjectsWithTag("noinet")) popup.emplace_back(go);
    subscription = world().GetService<Connectivity>().Subscribe([this] { OnNetStatusChanged(); });
    CheckNow();
}

void SimpleInternetController::OnDestroy() {
    // Withdraws the callback, which captures this; without a Connectivity service there is nothing
    // to withdraw.
    if (auto* net = world().FindService<Connectivity>()) net->Unsubscribe(subscription);
}

void SimpleInternetController::CheckNow() { world().GetService<Connectivity>().StartChecking(false, true); }

void SimpleInternetController::Update() {
    // Not while an ad is up (one shown on the way here from the game stays over the menu).
    if (world().GetService<Input>().GetKeyDown(Key::Escape) && !IsAdShowing(world())) world().Quit();
}

bool SimpleInternetController::IsInternetAvailable() {
    auto& net = world().GetService<Connectivity>();
    // Both must hold: a Connected status from an earlier check does not count once the device
    // reports no route.
    return net.status() == ConnectivityStatus::Connected && net.reachability() != NetworkReachability::NotReachable;
}

void SimpleInternetController::SetObjectsActive(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (auto& o : objects)
        if (o) o->SetActive(active);
}

void SimpleInternetController::OnNetStatusChanged() {
    // Asked once for both groups, so that they cannot be set from different answers.
    bool available = IsInternetAvailable();
    SetObjectsActive(popup, !available);
    SetObjectsActive(onlineObjects, available);
}

CT_COMPONENT(SimpleInternetController)

}  // namespace ct
