#include "platform/dispatch.h"

#include <exception>
#include <mutex>
#include <vector>

namespace ct {

struct FrameThreadQueue::Mailbox {
    std::mutex mu;
    bool closed = false;
    std::vector<std::function<void()>> work;
};

void FrameThreadQueue::Poster::Post(std::function<void()> work) const {
    if (!box_ || !work) return;
    std::lock_guard<std::mutex> lock(box_->mu);
    if (!box_->closed) box_->work.push_back(std::move(work));
}

std::unique_ptr<FrameThreadQueue> FrameThreadQueue::CreateService(World& w) { return std::make_unique<FrameThreadQueue>(w); }

FrameThreadQueue::FrameThreadQueue(World& w) : world_(w), box_(std::make_shared<Mailbox>()) {}

FrameThreadQueue::~FrameThreadQueue() {
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(box_->mu);
    box_->closed = true;
    dropped.swap(box_->work);
}

void FrameThreadQueue::BeginFrame() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(box_->mu);
        batch.swap(box_->work);
    }
    for (auto& w : batch) {
        try {
            w();
        } catch (const std::exception& e) {
            world_.log.Error(std::string("Work handed to the frame thread failed: ") + e.what());
        }
    }
}

}  // namespace ct
