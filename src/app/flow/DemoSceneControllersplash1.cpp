/*
 * Keeps the no-internet pop-ups in step with the connection from two sources. Awake collects the
 * tagged objects, subscribes to Connectivity and starts a check; status changes arrive in
 * OnNetStatusChanged, while Update applies the device's reachability frame by frame. Both act
 * through ShowPopups.
 */
#include "app/flow/DemoSceneControllersplash1.h"

#include "platform/connectivity.h"
#include "platform/input.h"

namespace ct {

void DemoSceneControllersplash1::Describe(Schema<DemoSceneControllersplash1>& s) {
    s.Private("popup", &DemoSceneControllersplash1::popup);
    s.Operation("CheckNow", &DemoSceneControllersplash1::CheckNow);
    s.Operation("OnNetStatusChanged", &DemoSceneControllersplash1::OnNetStatusChanged);
}

void DemoSceneControllersplash1::Awake() {
    popup.clear();
    for (GameObject* go : world().FindGameObjectsWithTag("noinet")) popup.emplace_back(go);
    // Subscribed before CheckNow, so a result reported at once still reaches the handler.
    subscription = world().GetService<Connectivity>().Subscribe([this] { OnNetStatusChanged(); });
    CheckNow();
}

void DemoSceneControllersplash1::OnDestroy() {
    // The callback captures this, so it has to be withdrawn before the object goes. FindService
    // may return null, in which case there is nothing to withdraw from.
    if (auto* net = world().FindService<Connectivity>()) net->Unsubscribe(subscription);
}

void DemoSceneControllersplash1::CheckNow() { world().GetService<Connectivity>().StartChecking(false, true); }

void DemoSceneControllersplash1::ShowPopups(bool on) {
    for (auto& p : popup)
        if (p) p->SetActive(on);
}

void DemoSceneControllersplash1::Update() {
    if (world().GetService<Input>().GetKeyDown(Key::Escape)) world().Quit();
    switch (world().GetService<Connectivity>().reachability()) {
        case NetworkReachability::NotReachable: ShowPopups(true); break;
        case NetworkReachability::ReachableViaCarrierDataNetwork:
        case NetworkReachability::ReachableViaLocalAreaNetwork: ShowPopups(false); break;
    }
}

void DemoSceneControllersplash1::OnNetStatusChanged() {
    ConnectivityStatus s = world().GetService<Connectivity>().status();
    // A status other than these two leaves the pop-ups as they are.
    if (s == ConnectivityStatus::NoConnection) ShowPopups(true);
    else if (s == ConnectivityStatus::Connected) ShowPopups(false);
}

CT_COMPONENT(DemoSceneControllersplash1)

}  // namespace ct
