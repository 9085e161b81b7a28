// What the two ad-network stand-ins share: the background thread on which outcomes are worked
// off, and the full-screen test card. Time is the world's unscaled time, handed to the thread at
// the start of each frame; the frame waits until the thread has done everything due by then, so a
// run driven by World::Step plays the same every time.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ads.h"
#include "platform/dispatch.h"

namespace ct {
class AdStandInCard;
}

namespace ct::ads {

struct CardSpec {
    std::string format;  // "Interstitial", "Rewarded"
    const AdStandInPlacement* placement = nullptr;
    std::function<void()> onFinished;            // watched to the end
    std::function<void()> onClicked;             // the ad itself was tapped
    std::function<void(bool finished)> onClosed;
};

class StandInCore {
public:
    StandInCore(World& w, std::string network, Color cardColour);
    ~StandInCore();

    World& world;
    const std::string network;  // "AdMob", "Unity Ads"
    const Color cardColour;
    AdStandInBehaviour behaviour;  // frame thread only
    FrameThreadQueue::Poster poster;

    // `work` runs on the stand-in's thread `delay` real seconds from now (at the earliest at the
    // start of the next frame). Any thread.
    void Schedule(double delay, std::function<void()> work);
    // Frame thread, start of each frame: everything due by now runs on the stand-in's thread.
    void Advance();

    bool showing() const;
    void ShowCard(CardSpec spec);
    void Log(LogLevel level, const std::string& text) const;

private:
    void Run();

    std::mutex mu_;
    std::condition_variable wake_, done_;
    std::multimap<double, std::function<void()>> events_;
    double now_ = 0;
    double target_ = 0;
    uint64_t asked_ = 0, answered_ = 0;
    bool stop_ = false;
    std::thread thread_;
    Ref<AdStandInCard> card_;
};

}  // namespace ct::ads
