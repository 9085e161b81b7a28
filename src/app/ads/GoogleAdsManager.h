// The AdMob front-end: initialises the network and keeps one interstitial and one rewarded ad
// loaded. While one of its ads is on screen the game clock stands still (time scale 0); closing
// it sets the rate back to 1 and loads the next one. The unit identifiers come from the remote
// configuration, copied when the component is made. The network's handlers arrive on its own
// thread and are handed to the frame thread before they touch anything.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/core.h"
#include "platform/dispatch.h"

namespace ct {

class GoogleAdsManager : public Component {
public:
    GoogleAdsManager();

    std::shared_ptr<AdMobInterstitialAd> interstitialAd;  // replaced by every successful load, never cleared
    std::shared_ptr<AdMobRewardedAd> rewardedAd;
    std::string rewardedUnitId;
    std::string interstitialUnitId;

    void Awake() override;
    void Start() override;

    void LoadInterstitial();
    void LoadRewarded();
    void ShowInterstitial();
    void ShowRewarded();
    bool IsRewardReady() const;
    // Shows the rewarded ad; onReward runs when the network confirms the reward. Without a loaded
    // ad, onFail runs at once and a load starts. Either callback may be empty.
    void ShowRewardedWithCallback(std::function<void()> onReward, std::function<void()> onFail);

    static void Describe(Schema<GoogleAdsManager>& s);

private:
    // Runs `work` on the frame thread if this front-end still exists then.
    std::function<void(std::function<void(GoogleAdsManager&)>)> OnFrameThread();
    // The opened and closed notifications of a loaded ad. The clock they stop and restart is the
    // whole game's, and the ad stays on screen when a scene change takes this front-end away (a
    // game-menu button shows an interstitial and leaves the scene in one click), so they set it
    // whether or not the front-end is still there; only the next load is the front-end's own.
    void WatchScreen(AdMobFullScreenAd& ad, const std::string& format, void (GoogleAdsManager::*reload)());
    FrameThreadQueue::Poster poster;
};

}  // namespace ct
