// The AdMob stand-in. Outcomes are decided on the frame thread when an operation is called and
// delivered, after the behaviour's delay, from the stand-in's thread, as the AdMob SDK delivers
// its handlers from a thread of its own.
#include "platform/ads/StandInCore.h"

namespace ct {

namespace {
// The handler is copied under the lock and run after the lock is released. std::mutex is not
// recursive, so a handler that registers another one on the same ad would otherwise deadlock. An
// empty handler is skipped.
template <class F, class... A>
void Call(std::mutex& mu, const F& handler, A&&... args) {
    F h;
    {
        std::lock_guard<std::mutex> lock(mu);
        h = handler;
    }
    if (h) h(std::forward<A>(args)...);
}
}  // namespace

void AdMobFullScreenAd::OnAdFullScreenContentOpened(std::function<void()> h) {
    std::lock_guard<std::mutex> lock(mu_);
    opened_ = std::move(h);
}

void AdMobFullScreenAd::OnAdFullScreenContentClosed(std::function<void()> h) {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = std::move(h);
}

namespace ads {

// Shows `ad` as a card; the reward handler (rewarded ads) runs when it has been watched through.
void ShowAdMob(StandInCore& core, const std::shared_ptr<AdMobFullScreenAd>& ad, bool& alreadyShown,
               std::function<void(AdMobReward)> reward) {
    // An empty reward handler is what marks the ad as an interstitial, and it selects the
    // behaviour's placement as well as the wording.
    const char* format = reward ? "Rewarded" : "Interstitial";
    const AdStandInPlacement& p = core.behaviour.Placement(reward ? "rewarded" : "interstitial");
    // The three refusals are logged and run no handler. The second and third leave alreadyShown
    // false, so the same ad can be tried again once the other card is gone or showError is
    // cleared.
    if (alreadyShown) {
        core.Log(LogLevel::Warning, std::string("this ") + format + " ad was shown already; load a new one");
        return;
    }
    if (core.showing()) {
        core.Log(LogLevel::Warning, "another ad is on screen; this one is not shown");
        return;
    }
    if (!p.showError.empty()) {
        core.Log(LogLevel::Warning, std::string("the ") + format + " ad failed to show: " + p.showError);
        return;
    }
    alreadyShown = true;
    core.Log(LogLevel::Info, std::string("showing a test ") + format + " ad");
    double amount = core.behaviour.rewardAmount;
    std::string type = core.behaviour.rewardType;
    // The network keeps an ad alive while it is on screen, whoever else lets go of it.
    std::shared_ptr<AdMobFullScreenAd> held = ad;
    // Wraps a member call into work without arguments. The shared pointer captured in it keeps the
    // ad alive inside the queued event and inside the card's onClosed.
    auto on = [held](auto pick) {
        return [held, pick] { pick(*held); };
    };
    CardSpec spec;
    spec.format = format;
    spec.placement = &p;
    if (reward)
        spec.onFinished = [&core, reward, amount, type] {
            core.Schedule(0, [reward, amount, type] { reward(AdMobReward{amount, type}); });
        };
    // The finished flag is ignored, since a watched-through ad has already queued its reward in
    // onFinished.
    spec.onClosed = [&core, on](bool) {
        core.Schedule(0, on([](AdMobFullScreenAd& a) { a.NotifyClosed(); }));
    };
    core.ShowCard(std::move(spec));
    core.Schedule(0, on([](AdMobFullScreenAd& a) { a.NotifyOpened(); }));
}

}  // namespace ads

void AdMobFullScreenAd::NotifyOpened() { Call(mu_, opened_); }
void AdMobFullScreenAd::NotifyClosed() { Call(mu_, closed_); }

// The ad does not keep the core alive, so calling Show after the core is gone does nothing. The
// core is locked for the length of the call.
void AdMobInterstitialAd::Show() {
    auto core = core_.lock();
    if (!core) return;
    ads::ShowAdMob(*core, shared_from_this(), shown_, {});
}

void AdMobRewardedAd::Show(std::function<void(AdMobReward)> onUserEarnedReward) {
    auto core = core_.lock();
    if (!core) return;
    // A missing handler becomes one that does nothing, because ShowAdMob would take an empty one
    // for an interstitial and use the wrong placement.
    if (!onUserEarnedReward) onUserEarnedReward = [](AdMobReward) {};
    ads::ShowAdMob(*core, shared_from_this(), shown_, std::move(onUserEarnedReward));
}

std::unique_ptr<AdMob> AdMob::CreateService(World& w) { return std::unique_ptr<AdMob>(new AdMob(w)); }

AdMob::AdMob(World& w) : core_(std::make_shared<ads::StandInCore>(w, "AdMob", Color(0.10f, 0.32f, 0.72f, 1))) {
    // The settings file covers both networks, so the Unity half is read into a local and dropped.
    // If reading throws, the behaviour stays as it was, the error is logged and the service still
    // starts.
    AdStandInBehaviour unity;
    std::string file = w.Setting("ads-standin");
    if (!file.empty()) {
        try {
            ReadAdStandInFile(file, core_->behaviour, unity);
        } catch (const std::exception& e) {
            w.log.Error(e.what());
        }
    }
    core_->Log(LogLevel::Info, "This device has no AdMob SDK: its ads are test cards drawn by the game.");
}

AdMob::~AdMob() = default;

AdStandInBehaviour& AdMob::behaviour() { return core_->behaviour; }

void AdMob::BeginFrame() { core_->Advance(); }

void AdMob::Initialize(std::function<void(const AdMobInitializationStatus&)> onReady) {
    if (!onReady) return;
    core_->Schedule(core_->behaviour.initDelay, [onReady] { onReady(AdMobInitializationStatus{}); });
}

namespace {
// The load's outcome as the network would give it: an error text, or none for an ad.
std::string LoadOutcome(const AdStandInPlacement& p, const std::string& unitId) {
    // The first match wins: an empty unit ID beats a configured loadError, and loadError beats
    // fill. With fill false and loadError "Timeout", the text is "Timeout".
    if (unitId.empty()) return "Invalid request: the ad unit ID is empty.";
    if (!p.loadError.empty()) return p.loadError;
    if (!p.fill) return "No fill.";
    return {};
}

template <class Ad>
void Load(const std::shared_ptr<ads::StandInCore>& core, const char* placement, const std::string& unitId,
          std::function<void(std::shared_ptr<Ad>, std::shared_ptr<AdMobLoadError>)> done) {
    if (!done) return;
    const AdStandInPlacement& p = core->behaviour.Placement(placement);
    std::string error = LoadOutcome(p, unitId);
    std::shared_ptr<Ad> ad;
    std::shared_ptr<AdMobLoadError> err;
    // One of ad and err is set and the other stays null. Both are fixed now and captured by value,
    // so changing the behaviour during loadDelay does not affect a load already under way.
    if (error.empty()) ad = Ad::MakeForStandIn(core);
    else err = std::make_shared<AdMobLoadError>(error);
    core->Schedule(p.loadDelay, [done, ad, err] { done(ad, err); });
}
}  // namespace

void AdMob::LoadInterstitial(const std::string& unitId, const AdRequest&,
                             std::function<void(std::shared_ptr<AdMobInterstitialAd>, std::shared_ptr<AdMobLoadError>)> done) {
    Load<AdMobInterstitialAd>(core_, "interstitial", unitId, std::move(done));
}

void AdMob::LoadRewarded(const std::string& unitId, const AdRequest&,
                         std::function<void(std::shared_ptr<AdMobRewardedAd>, std::shared_ptr<AdMobLoadError>)> done) {
    Load<AdMobRewardedAd>(core_, "rewarded", unitId, std::move(done));
}

std::shared_ptr<AdMobInterstitialAd> AdMobInterstitialAd::MakeForStandIn(const std::shared_ptr<ads::StandInCore>& core) {
    auto ad = std::shared_ptr<AdMobInterstitialAd>(new AdMobInterstitialAd());
    ad->core_ = core;
    return ad;
}

std::shared_ptr<AdMobRewardedAd> AdMobRewardedAd::MakeForStandIn(const std::shared_ptr<ads::StandInCore>& core) {
    auto ad = std::shared_ptr<AdMobRewardedAd>(new AdMobRewardedAd());
    ad->core_ = core;
    return ad;
}

bool AdMob::showing() const { return core_->showing(); }

bool IsAdShowing(World& w) {
    // A service that is not found counts as showing nothing.
    auto* a = w.FindService<AdMob>();
    auto* u = w.FindService<UnityAds>();
    return (a && a->showing()) || (u && u->showing());
}

}  // namespace ct
