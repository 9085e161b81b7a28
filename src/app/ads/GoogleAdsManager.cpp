/*
 * Loads AdMob ads, shows them on request and ties the game clock to their time on screen. Start
 * initialises the network, whose answer triggers the first load of each format; a successful load
 * stores the ad and attaches screen handlers, and closing the ad starts the next load. Network
 * callbacks do no work themselves: they post it through the poster taken in Awake, which must
 * therefore run before Start or any load. Work that needs the component checks that it still
 * exists when the posted job runs.
 */
#include "app/ads/GoogleAdsManager.h"

#include <charconv>

#include "app/flow/json4.h"

namespace ct {

namespace {
std::string ShortNumber(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

GoogleAdsManager::GoogleAdsManager() : rewardedUnitId(json4::reward), interstitialUnitId(json4::inter) {}

void GoogleAdsManager::Describe(Schema<GoogleAdsManager>& s) {
    s.Private("rewardedUnitId", &GoogleAdsManager::rewardedUnitId);
    s.Private("interstitialUnitId", &GoogleAdsManager::interstitialUnitId);
    s.Operation("LoadInterstitial", &GoogleAdsManager::LoadInterstitial);
    s.Operation("LoadRewarded", &GoogleAdsManager::LoadRewarded);
    s.Operation("ShowInterstitial", &GoogleAdsManager::ShowInterstitial);
    s.Operation("ShowRewarded", &GoogleAdsManager::ShowRewarded);
    s.Operation("IsRewardReady", &GoogleAdsManager::IsRewardReady);
}

void GoogleAdsManager::Awake() { poster = world().GetService<FrameThreadQueue>().poster(); }

// Returns a function that can be called from the network's thread, because it captures copies of
// the reference and the poster and does nothing but post. The reference is tested inside the
// posted job, on the frame thread, since the component may be destroyed between posting and
// running.
std::function<void(std::function<void(GoogleAdsManager&)>)> GoogleAdsManager::OnFrameThread() {
    Ref<GoogleAdsManager> self(this);
    FrameThreadQueue::Poster post = poster;
    return [self, post](std::function<void(GoogleAdsManager&)> work) {
        post.Post([self, work] {
            if (self) work(*self.get());
        });
    };
}

void GoogleAdsManager::Start() {
    auto later = OnFrameThread();
    // Loading waits for this answer, so both ad pointers stay null until the network has
    // initialised and a load has succeeded.
    world().GetService<AdMob>().Initialize([later](const AdMobInitializationStatus&) {
        later([](GoogleAdsManager& m) {
            m.log().Info("Google Mobile Ads Initialized");
            m.LoadInterstitial();
            m.LoadRewarded();
        });
    });
}

// Handlers belong to one ad object, so each newly loaded ad needs its own call. They capture the
// world pointer, the poster and a copy of the format text, not this component, because they can
// fire after it is gone. The reload argument is a member pointer, which lets both formats share
// this code.
void GoogleAdsManager::WatchScreen(AdMobFullScreenAd& ad, const std::string& format, void (GoogleAdsManager::*reload)()) {
    Ref<GoogleAdsManager> self(this);
    World* w = &world();
    FrameThreadQueue::Poster post = poster;
    ad.OnAdFullScreenContentOpened([post, w, format] {
        post.Post([w, format] {
            w->log.Info("AdMob " + format + " opened.");
            w->time.timeScale = 0;
        });
    });
    ad.OnAdFullScreenContentClosed([post, w, self, format, reload] {
        post.Post([w, self, format, reload] {
            w->log.Info("AdMob " + format + " closed.");
            w->time.timeScale = 1;
            // The clock is already running again by now; only the reload depends on the component.
            if (self) (self.get()->*reload)();
        });
    });
}

void GoogleAdsManager::LoadInterstitial() {
    auto later = OnFrameThread();
    AdRequest request;
    world().GetService<AdMob>().LoadInterstitial(interstitialUnitId, request,
        [later](std::shared_ptr<AdMobInterstitialAd> ad, std::shared_ptr<AdMobLoadError> error) {
            later([ad, error](GoogleAdsManager& m) {
                // A failed load returns before the assignment, so an ad stored earlier stays in
                // place. A null ad without an error is also treated as a failure and is logged
                // with an empty reason.
                if (error || !ad) {
                    m.log().Error("Interstitial load failed: " + (error ? error->ToString() : std::string()));
                    return;
                }
                m.interstitialAd = ad;
                m.WatchScreen(*ad, "Interstitial", &GoogleAdsManager::LoadInterstitial);
                m.log().Info("Interstitial loaded.");
            });
        });
}

void GoogleAdsManager::LoadRewarded() {
    auto later = OnFrameThread();
    AdRequest request;
    world().GetService<AdMob>().LoadRewarded(rewardedUnitId, request,
        [later](std::shared_ptr<AdMobRewardedAd> ad, std::shared_ptr<AdMobLoadError> error) {
            later([ad, error](GoogleAdsManager& m) {
                if (error || !ad) {
                    m.log().Error("Rewarded load failed: " + (error ? error->ToString() : std::string()));
                    return;
                }
                m.rewardedAd = ad;
                m.WatchScreen(*ad, "Rewarded", &GoogleAdsManager::LoadRewarded);
                m.log().Info("Rewarded loaded.");
            });
        });
}

void GoogleAdsManager::ShowInterstitial() {
    if (interstitialAd) interstitialAd->Show();
    else log().Warning("Interstitial belum siap.");
}

void GoogleAdsManager::ShowRewarded() {
    if (!rewardedAd) {
        log().Warning("Rewarded belum siap.");
        return;
    }
    auto later = OnFrameThread();
    rewardedAd->Show([later](AdMobReward r) {
        // The reward is only logged here; callers that must grant something use
        // ShowRewardedWithCallback.
        later([r](GoogleAdsManager& m) { m.log().Info("Reward: " + ShortNumber(r.Amount) + " " + r.Type); });
    });
}

bool GoogleAdsManager::IsRewardReady() const { return rewardedAd != nullptr; }

void GoogleAdsManager::ShowRewardedWithCallback(std::function<void()> onReward, std::function<void()> onFail) {
    if (!rewardedAd) {
        log().Warning("AdMob Rewarded tidak siap.");
        // The caller hears of the failure before the new load is requested, so a fallback shown
        // from onFail does not wait for that load.
        if (onFail) onFail();
        LoadRewarded();
        return;
    }
    Ref<GoogleAdsManager> self(this);
    FrameThreadQueue::Poster post = poster;
    // Posts directly instead of going through OnFrameThread, which would drop the whole job,
    // onReward included, once the component is gone.
    rewardedAd->Show([self, post, onReward](AdMobReward r) {
        post.Post([self, onReward, r] {
            // The reward is the player's even if this front-end has gone with its scene meanwhile.
            if (self) self->log().Info("AdMob Rewarded: " + ShortNumber(r.Amount) + " " + r.Type);
            if (onReward) onReward();
            if (self) self->LoadRewarded();
        });
    });
}

CT_COMPONENT(GoogleAdsManager)

}  // namespace ct
