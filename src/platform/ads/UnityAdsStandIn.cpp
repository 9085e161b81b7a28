// The Unity Ads stand-in. Outcomes are decided on the frame thread when an operation is called,
// worked off on the stand-in's thread after the behaviour's delay, and handed back to the frame
// thread for the listener, as the Unity Ads SDK delivers its listeners on the main thread.
#include <algorithm>

#include "platform/ads/StandInCore.h"

namespace ct {

namespace {

// The order of each list must match its enum's values: ToString uses the value as an index, and
// FromName turns an index back into a value.
const std::vector<std::string> INIT_ERRORS = {"UNKNOWN", "INTERNAL_ERROR", "INVALID_ARGUMENT", "AD_BLOCKER_DETECTED"};
const std::vector<std::string> LOAD_ERRORS = {"UNKNOWN", "INITIALIZE_FAILED", "INTERNAL_ERROR", "INVALID_ARGUMENT", "NO_FILL", "TIMEOUT"};
const std::vector<std::string> SHOW_ERRORS = {"UNKNOWN", "NOT_INITIALIZED", "NOT_READY", "VIDEO_PLAYER_ERROR",
                                              "INVALID_ARGUMENT", "NO_CONNECTION", "ALREADY_SHOWING", "INTERNAL_ERROR", "TIMEOUT"};
const std::vector<std::string> STATES = {"SKIPPED", "COMPLETED", "UNKNOWN"};

// In LOAD_ERRORS, "NO_FILL" is at index 4 and becomes the enum value 4. A name that is not in the
// list, such as a misspelt one in the settings, gives the fallback.
template <class E>
E FromName(const std::vector<std::string>& names, const std::string& name, E fallback) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? fallback : static_cast<E>(it - names.begin());
}

// A listener, and the component it is (if it is one) so that a gone one is skipped.
template <class L>
struct Target {
    L* listener = nullptr;
    Ref<Component> component;
    bool isComponent = false;
    explicit Target(L* l) : listener(l) {
        // A listener that is a component is tracked through a Ref, so its destruction is noticed.
        // One that is not cannot be checked, and its owner must keep it alive until the last
        // delivery.
        if (auto* c = dynamic_cast<Component*>(l)) {
            component = c;
            isComponent = true;
        }
    }
    bool alive() const { return listener && (!isComponent || component); }
};

}  // namespace

std::string ToString(UnityAdsInitializationError e) { return INIT_ERRORS.at(static_cast<size_t>(e)); }
std::string ToString(UnityAdsLoadError e) { return LOAD_ERRORS.at(static_cast<size_t>(e)); }
std::string ToString(UnityAdsShowError e) { return SHOW_ERRORS.at(static_cast<size_t>(e)); }
std::string ToString(UnityAdsShowCompletionState s) { return STATES.at(static_cast<size_t>(s)); }

std::unique_ptr<UnityAds> UnityAds::CreateService(World& w) { return std::unique_ptr<UnityAds>(new UnityAds(w)); }

UnityAds::UnityAds(World& w) : core_(std::make_shared<ads::StandInCore>(w, "Unity Ads", Color(0.13f, 0.13f, 0.15f, 1))) {
    // The AdMob half of the shared file is read into a local and dropped. If reading throws, this
    // network's behaviour stays as it was.
    AdStandInBehaviour admob;
    std::string file = w.Setting("ads-standin");
    if (!file.empty()) {
        try {
            ReadAdStandInFile(file, admob, core_->behaviour);
        } catch (const std::exception& e) {
            w.log.Error(e.what());
        }
    }
    core_->Log(LogLevel::Info, "This device has no Unity Ads SDK: its ads are test cards drawn by the game.");
}

UnityAds::~UnityAds() = default;

AdStandInBehaviour& UnityAds::behaviour() { return core_->behaviour; }
bool UnityAds::isInitialized() const { return initialized_; }
bool UnityAds::isSupported() const { return core_->behaviour.supported; }
bool UnityAds::showing() const { return core_->showing(); }
void UnityAds::BeginFrame() { core_->Advance(); }

namespace {
// Runs `call` on the listener, on the frame thread, `delay` seconds from now by way of the
// stand-in's thread; `before` runs first (the SDK's own state).
template <class L>
void Deliver(ads::StandInCore& core, double delay, Target<L> target, std::function<void(L&)> call,
             std::function<void()> before = {}) {
    // The poster is copied so that the queued work does not need the core. That work only posts;
    // the listener is called later, when the frame thread's queue is run.
    auto poster = core.poster;
    core.Schedule(delay, [poster, target, call, before] {
        poster.Post([target, call, before] {
            // Runs even when the listener is null or gone, so the service's state moves on
            // regardless. It also runs ahead of the listener, which therefore sees the new state.
            if (before) before();
            if (target.alive()) call(*target.listener);
        });
    });
}
}  // namespace

void UnityAds::Initialize(const std::string& gameId, bool testMode, IUnityAdsInitializationListener* listener) {
    // A repeated call, a call during initialisation and an unsupported device are all ignored, and
    // the listener hears nothing.
    if (initialized_ || initializing_ || !isSupported()) return;
    initializing_ = true;
    core_->Log(LogLevel::Info, std::string("initialising") + (testMode ? " in test mode" : ""));
    const auto& b = core_->behaviour;
    // The ID must be one or more of the digits 0 to 9: "1234567" passes, while "12a" and an empty
    // ID fail.
    bool digits = !gameId.empty() && std::all_of(gameId.begin(), gameId.end(), [](char c) { return c >= '0' && c <= '9'; });
    Target<IUnityAdsInitializationListener> target(listener);
    if (!digits || !b.initError.empty()) {
        // An invalid ID takes precedence over a configured initError. An initError that names no
        // known error is reported as INTERNAL_ERROR.
        auto error = !digits ? UnityAdsInitializationError::INVALID_ARGUMENT
                             : FromName(INIT_ERRORS, b.initError, UnityAdsInitializationError::INTERNAL_ERROR);
        std::string message = !digits ? "Unity Ads game ID is not valid" : "Initialization failed (stand-in behaviour)";
        // Clearing initializing_ on failure allows Initialize to be called again.
        Deliver<IUnityAdsInitializationListener>(*core_, b.initDelay, target,
            [error, message](IUnityAdsInitializationListener& l) { l.OnInitializationFailed(error, message); },
            [this] { initializing_ = false; });
        return;
    }
    // initialized_ turns true on delivery, after initDelay, not when Initialize returns. It is set
    // before OnInitializationComplete, so the listener can call Load from there.
    Deliver<IUnityAdsInitializationListener>(*core_, b.initDelay, target,
        [](IUnityAdsInitializationListener& l) { l.OnInitializationComplete(); },
        [this] { initializing_ = false; initialized_ = true; });
}

void UnityAds::Load(const std::string& placementId, IUnityAdsLoadListener* listener) {
    const AdStandInPlacement& p = core_->behaviour.Placement(placementId);
    Target<IUnityAdsLoadListener> target(listener);
    UnityAdsLoadError error = UnityAdsLoadError::UNKNOWN;
    std::string message;
    // The first failing check decides the error. The state is judged at the time of the call, so a
    // Load made while initialisation is still under way fails even if its delay would outlast it.
    if (!initialized_) error = UnityAdsLoadError::INITIALIZE_FAILED, message = "Unity Ads is not initialized";
    else if (placementId.empty()) error = UnityAdsLoadError::INVALID_ARGUMENT, message = "The placement ID is empty";
    else if (!p.loadError.empty())
        error = FromName(LOAD_ERRORS, p.loadError, UnityAdsLoadError::INTERNAL_ERROR), message = "Load failed (stand-in behaviour)";
    else if (!p.fill) error = UnityAdsLoadError::NO_FILL, message = "No fill for placement " + placementId;
    // The message tells failure from success. The error value cannot, because it starts as UNKNOWN
    // and a configured loadError may also be "UNKNOWN".
    if (!message.empty()) {
        Deliver<IUnityAdsLoadListener>(*core_, p.loadDelay, target, [placementId, error, message](IUnityAdsLoadListener& l) {
            l.OnUnityAdsFailedToLoad(placementId, error, message);
        });
        return;
    }
    // The placement is recorded as loaded just before the listener is told, so OnUnityAdsAdLoaded
    // can call Show straight away. Until then, Show answers NOT_READY.
    Deliver<IUnityAdsLoadListener>(*core_, p.loadDelay, target,
        [placementId](IUnityAdsLoadListener& l) { l.OnUnityAdsAdLoaded(placementId); },
        [this, placementId] { loaded_.insert(placementId); });
}

void UnityAds::Show(const std::string& placementId, IUnityAdsShowListener* listener) {
    const AdStandInPlacement& p = core_->behaviour.Placement(placementId);
    Target<IUnityAdsShowListener> target(listener);
    UnityAdsShowError error = UnityAdsShowError::UNKNOWN;
    std::string message;
    // These checks come before the placement is taken out of loaded_, so a show refused because
    // another ad is up, or because of showError, can be repeated without loading again.
    if (!initialized_) error = UnityAdsShowError::NOT_INITIALIZED, message = "Unity Ads is not initialized";
    else if (!loaded_.count(placementId)) error = UnityAdsShowError::NOT_READY, message = "Placement " + placementId + " is not ready";
    else if (core_->showing()) error = UnityAdsShowError::ALREADY_SHOWING, message = "An ad is already showing";
    else if (!p.showError.empty())
        error = FromName(SHOW_ERRORS, p.showError, UnityAdsShowError::VIDEO_PLAYER_ERROR), message = "Show failed (stand-in behaviour)";
    if (!message.empty()) {
        Deliver<IUnityAdsShowListener>(*core_, 0, target, [placementId, error, message](IUnityAdsShowListener& l) {
            l.OnUnityAdsShowFailure(placementId, error, message);
        });
        return;
    }
    // A load is good for one show; the next needs a new Load.
    loaded_.erase(placementId);
    core_->Log(LogLevel::Info, "showing a test ad for " + placementId);
    ads::CardSpec spec;
    // The match is case-sensitive: "Rewarded_Android" counts as rewarded, "rewardedVideo" as an
    // interstitial. It affects just the card's wording, since completion is reported the same way
    // for both.
    spec.format = placementId.find("Reward") != std::string::npos ? "Rewarded" : "Interstitial";
    spec.placement = &p;
    ads::StandInCore& core = *core_;
    // The card's callbacks capture the target and the ID by value because they run long after Show
    // has returned.
    spec.onClicked = [&core, target, placementId] {
        Deliver<IUnityAdsShowListener>(core, 0, target, [placementId](IUnityAdsShowListener& l) { l.OnUnityAdsShowClick(placementId); });
    };
    // Completion is reported when the card closes, not when the countdown ends. Closing a 15
    // second ad after 6 seconds gives SKIPPED; closing it at 16 gives COMPLETED.
    spec.onClosed = [&core, target, placementId](bool finished) {
        auto state = finished ? UnityAdsShowCompletionState::COMPLETED : UnityAdsShowCompletionState::SKIPPED;
        Deliver<IUnityAdsShowListener>(core, 0, target,
            [placementId, state](IUnityAdsShowListener& l) { l.OnUnityAdsShowComplete(placementId, state); });
    };
    core_->ShowCard(std::move(spec));
    Deliver<IUnityAdsShowListener>(*core_, 0, target, [placementId](IUnityAdsShowListener& l) { l.OnUnityAdsShowStart(placementId); });
}

}  // namespace ct
