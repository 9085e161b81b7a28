// The two advertising networks' SDK operations, as the game's ad front-ends use them.
//
// No ad SDK exists on a desktop, so the backends in platform/ads/ are stand-ins that keep each
// SDK's contract and say what they are: a shown ad is a full-screen card marked "TEST AD" with
// the network's name, a countdown and a close button, and the log says a stand-in serves the
// network. Loads, shows and their outcomes are worked out on a background thread of each
// stand-in; the world setting "ads-standin" names a JSON file that sets what they do (see
// AdStandInBehaviour), so every outcome can be played.
//
// Threads, as with the real SDKs:
//  - AdMob runs its handlers (initialisation, load completion, opened/closed, reward) on its own
//    background thread. Callers pass them to the frame thread (FrameThreadQueue) before they
//    touch the game.
//  - Unity Ads runs its listeners on the frame thread, at the start of a frame. A listener that
//    is a Component is skipped once it is gone; any other listener must outlive its requests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core.h"

namespace ct {

// ---- what the stand-ins do -----------------------------------------------------------------

// What the person in front of the stand-in does with a shown ad.
enum class AdViewer {
    Manual,    // nothing by itself: the close button ends the ad (the interactive game)
    Complete,  // watches to the end, then closes it
    Skip,      // closes it after skipAfter seconds, before the end
};
inline std::vector<std::string> EnumNames(AdViewer) { return {"Manual", "Complete", "Skip"}; }

struct AdStandInPlacement {
    bool fill = true;          // false: the network has no ad to give
    float loadDelay = 0.5f;    // real seconds from a load to its outcome
    std::string loadError;     // a load fails with this (Unity: an error name, e.g. "INTERNAL_ERROR")
    std::string showError;     // showing fails with this (Unity: an error name)
    float length = 5;          // seconds the ad plays; closing earlier is a skip
    AdViewer viewer = AdViewer::Manual;
    float skipAfter = 1;       // Skip: seconds before the viewer closes the ad
};

struct AdStandInBehaviour {
    bool supported = true;      // Unity Ads: whether this device can show its ads at all
    float initDelay = 0.2f;     // real seconds until initialisation reports
    std::string initError;      // Unity Ads: initialisation fails with this error name
    double rewardAmount = 1;    // AdMob: the reward a watched rewarded ad reports
    std::string rewardType = "Reward";
    AdStandInPlacement defaults;                        // placements not named below
    std::map<std::string, AdStandInPlacement> placements;  // AdMob: "interstitial", "rewarded"; Unity: placement ids
    const AdStandInPlacement& Placement(const std::string& name) const {
        auto it = placements.find(name);
        return it == placements.end() ? defaults : it->second;
    }
};

// Reads {"admob": {...}, "unity": {...}}; each holds the fields above by name ("placements" an
// object of placement names, "viewer" one of "Manual", "Complete", "Skip"). Throws
// std::runtime_error naming the file and the field.
void ReadAdStandInFile(const std::string& path, AdStandInBehaviour& admob, AdStandInBehaviour& unity);

namespace ads {
class StandInCore;
}

// ---- AdMob -----------------------------------------------------------------------------------

struct AdRequest {};  // an empty request
struct AdMobInitializationStatus {};
struct AdMobReward {
    double Amount = 0;
    std::string Type;
};

class AdMobLoadError {
public:
    explicit AdMobLoadError(std::string message) : message_(std::move(message)) {}
    const std::string& GetMessage() const { return message_; }
    std::string ToString() const { return message_; }

private:
    std::string message_;
};

// A loaded full-screen ad. The notifications run on the SDK's background thread.
class AdMobFullScreenAd : public std::enable_shared_from_this<AdMobFullScreenAd> {
public:
    virtual ~AdMobFullScreenAd() = default;
    void OnAdFullScreenContentOpened(std::function<void()> h);
    void OnAdFullScreenContentClosed(std::function<void()> h);

    // The backend's: run the notifications (on its thread).
    void NotifyOpened();
    void NotifyClosed();

protected:
    std::mutex mu_;
    std::function<void()> opened_, closed_;
    std::weak_ptr<ads::StandInCore> core_;
    bool shown_ = false;  // an ad takes the screen once; a new one is loaded for the next show
};

class AdMobInterstitialAd : public AdMobFullScreenAd {
public:
    // Takes the screen; call on the frame thread.
    void Show();
    static std::shared_ptr<AdMobInterstitialAd> MakeForStandIn(const std::shared_ptr<ads::StandInCore>& core);

private:
    AdMobInterstitialAd() = default;
};

class AdMobRewardedAd : public AdMobFullScreenAd {
public:
    // Takes the screen; call on the frame thread. The handler runs (on the SDK's thread) when the
    // ad has been watched to the end, before the ad is closed.
    void Show(std::function<void(AdMobReward)> onUserEarnedReward);
    static std::shared_ptr<AdMobRewardedAd> MakeForStandIn(const std::shared_ptr<ads::StandInCore>& core);

private:
    AdMobRewardedAd() = default;
};

class AdMob : public Service {
public:
    static std::unique_ptr<AdMob> CreateService(World& w);
    ~AdMob() override;
    AdStandInBehaviour& behaviour();

    void Initialize(std::function<void(const AdMobInitializationStatus&)> onReady);
    // The handler runs once: with an error (the ad is null) or with the loaded ad.
    void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                          std::function<void(std::shared_ptr<AdMobInterstitialAd>, std::shared_ptr<AdMobLoadError>)> done);
    void LoadRewarded(const std::string& unitId, const AdRequest& request,
                      std::function<void(std::shared_ptr<AdMobRewardedAd>, std::shared_ptr<AdMobLoadError>)> done);

    bool showing() const;  // one of its ads is on screen
    void BeginFrame() override;

private:
    explicit AdMob(World& w);
    std::shared_ptr<ads::StandInCore> core_;
};

// ---- Unity Ads -------------------------------------------------------------------------------

enum class UnityAdsInitializationError { UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class UnityAdsLoadError { UNKNOWN, INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class UnityAdsShowError {
    UNKNOWN, NOT_INITIALIZED, NOT_READY, VIDEO_PLAYER_ERROR, INVALID_ARGUMENT, NO_CONNECTION, ALREADY_SHOWING,
    INTERNAL_ERROR, TIMEOUT
};
enum class UnityAdsShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };
// The network's own names for them.
std::string ToString(UnityAdsInitializationError e);
std::string ToString(UnityAdsLoadError e);
std::string ToString(UnityAdsShowError e);
std::string ToString(UnityAdsShowCompletionState s);

class IUnityAdsInitializationListener {
public:
    virtual ~IUnityAdsInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) = 0;
};
class IUnityAdsLoadListener {
public:
    virtual ~IUnityAdsLoadListener() = default;
    virtual void OnUnityAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnUnityAdsFailedToLoad(const std::string& placementId, UnityAdsLoadError error, const std::string& message) = 0;
};
class IUnityAdsShowListener {
public:
    virtual ~IUnityAdsShowListener() = default;
    virtual void OnUnityAdsShowFailure(const std::string& placementId, UnityAdsShowError error, const std::string& message) = 0;
    virtual void OnUnityAdsShowStart(const std::string& placementId) = 0;
    virtual void OnUnityAdsShowClick(const std::string& placementId) = 0;
    virtual void OnUnityAdsShowComplete(const std::string& placementId, UnityAdsShowCompletionState state) = 0;
};

class UnityAds : public Service {
public:
    static std::unique_ptr<UnityAds> CreateService(World& w);
    ~UnityAds() override;
    AdStandInBehaviour& behaviour();

    bool isInitialized() const;
    bool isSupported() const;
    void Initialize(const std::string& gameId, bool testMode, IUnityAdsInitializationListener* listener);
    void Load(const std::string& placementId, IUnityAdsLoadListener* listener);
    void Show(const std::string& placementId, IUnityAdsShowListener* listener);

    bool showing() const;  // one of its ads is on screen
    void BeginFrame() override;

private:
    explicit UnityAds(World& w);
    std::shared_ptr<ads::StandInCore> core_;
    bool initialized_ = false, initializing_ = false;
    std::set<std::string> loaded_;
};

// Whether a stand-in ad card is on screen now (either network).
bool IsAdShowing(World& w);

}  // namespace ct
