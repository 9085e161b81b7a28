/*
 * Polls the route report once per frame and turns it into two effects: showing or hiding the
 * notice, and scheduling the scene change. Awake subscribes before it starts the check, so a
 * status change raised by that check already has its listener. The name given to Invoke is the one
 * Describe registers for LoadNextScene, so the two must change together.
 */
#include "app/flow/SplashGate.h"

#include "platform/connectivity.h"
#include "platform/input.h"

namespace ct {

void SplashGate::Describe(Schema<SplashGate>& s) {
    s.Field("bajingan", &SplashGate::bajingan);
    s.Operation("CheckNow", &SplashGate::CheckNow);
    s.Operation("OnNetStatusChanged", &SplashGate::OnNetStatusChanged);
    s.Operation("LoadNextScene", &SplashGate::LoadNextScene);
}

void SplashGate::Awake() {
    subscription = world().GetService<Connectivity>().Subscribe([this] { OnNetStatusChanged(); });
    CheckNow();
}

void SplashGate::OnDestroy() {
    // Looked up with a null check, unlike in Awake: without the service there is nothing to
    // unsubscribe from.
    if (auto* net = world().FindService<Connectivity>()) net->Unsubscribe(subscription);
}

void SplashGate::CheckNow() { world().GetService<Connectivity>().StartChecking(false, true); }

void SplashGate::Update() {
    if (world().GetService<Input>().GetKeyDown(Key::Escape)) world().Quit();
    switch (world().GetService<Connectivity>().reachability()) {
        case NetworkReachability::NotReachable:
            if (bajingan) bajingan->SetActive(true);
            break;
        case NetworkReachability::ReachableViaCarrierDataNetwork:
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            if (bajingan) bajingan->SetActive(false);
            // Scheduled again on every reachable frame: the first one decides when the scene goes.
            Invoke("LoadNextScene", 3);
            break;
    }
}

void SplashGate::LoadNextScene() { world().LoadScene(TargetBuildIndex()); }

}  // namespace ct
