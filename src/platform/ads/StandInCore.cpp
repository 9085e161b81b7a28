/*
 * Runs timed work on a second thread in step with the frame. Schedule files work by due time,
 * Advance publishes the frame's time and raises asked_, and Run works off what is due before it
 * sets answered_ and releases the frame. One mutex guards the queue, the times, the counters and
 * the stop flag.
 */
#include "platform/ads/StandInCore.h"

#include "platform/ads/AdStandInCard.h"

namespace ct::ads {

StandInCore::StandInCore(World& w, std::string net, Color colour)
    : world(w), network(std::move(net)), cardColour(colour), poster(w.GetService<FrameThreadQueue>().poster()) {
    now_ = target_ = w.time.unscaledTime;
    thread_ = std::thread([this] { Run(); });
}

StandInCore::~StandInCore() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StandInCore::Log(LogLevel level, const std::string& text) const {
    world.log.Write(level, "[" + network + " stand-in] " + text);
}

void StandInCore::Schedule(double delay, std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.emplace(now_ + std::max(0.0, delay), std::move(work));
}

void StandInCore::Advance() {
    std::unique_lock<std::mutex> lock(mu_);
    now_ = target_ = world.time.unscaledTime;
    // Nothing due: the worker would only answer, and the round trip to it costs the frame a
    // thread switch each way.
    if (events_.empty() || events_.begin()->first > target_) return;
    uint64_t ask = ++asked_;
    wake_.notify_all();
    // The frame thread is blocked here while work runs, so work must not wait for the frame
    // thread.
    done_.wait(lock, [&] { return answered_ >= ask || stop_; });
}

void StandInCore::Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || answered_ < asked_; });
        if (stop_) return;
        uint64_t ask = asked_;
        // Events scheduled by these events, and due by now, run in the same pass.
        while (!events_.empty() && events_.begin()->first <= target_) {
            // The event is taken out and the lock released before it runs, because work may call
            // Schedule, which takes the same mutex.
            auto work = std::move(events_.begin()->second);
            events_.erase(events_.begin());
            lock.unlock();
            work();
            lock.lock();
        }
        answered_ = ask;
        done_.notify_all();
    }
}

bool StandInCore::showing() const { return card_ && !card_->IsDestroying(); }

void StandInCore::ShowCard(CardSpec spec) {
    card_ = AdStandInCard::Create(world, network, cardColour, std::move(spec));
}

}  // namespace ct::ads
