// Handing work from background threads (the HTTP worker, the ad networks) to the frame thread.
// Work posted from any thread runs on the frame thread at the start of the next World::Step, in
// the order it was posted, so game code never needs a lock. Work that throws is logged as an
// error and the rest still runs.
#pragma once

#include <functional>
#include <memory>

#include "core.h"

namespace ct {

class FrameThreadQueue : public Service {
public:
    struct Mailbox;

    // Copyable into any thread. Work posted once the world is gone is dropped.
    class Poster {
    public:
        Poster() = default;
        void Post(std::function<void()> work) const;
        explicit operator bool() const { return static_cast<bool>(box_); }

    private:
        friend class FrameThreadQueue;
        explicit Poster(std::shared_ptr<Mailbox> b) : box_(std::move(b)) {}
        std::shared_ptr<Mailbox> box_;
    };

    static std::unique_ptr<FrameThreadQueue> CreateService(World& w);
    explicit FrameThreadQueue(World& w);
    ~FrameThreadQueue() override;

    Poster poster() const { return Poster(box_); }
    // Runs what has been posted so far (work posted meanwhile waits for the next frame).
    void BeginFrame() override;

private:
    World& world_;
    std::shared_ptr<Mailbox> box_;
};

}  // namespace ct
