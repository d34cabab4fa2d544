#pragma once

#include "link/LinkWindow.h"
#include "link/UiQueue.h"

#include <atomic>
#include <memory>
#include <string>

namespace vexmoor::link {

class Wakeup;

// The received lines of one connection on their way to the UI thread,
// queued in order and counted until applied. The count is what lets the
// network thread stop reading while the UI thread falls behind: a partner
// that floods us then fills its own send buffer instead of our memory.
// Shared, because queued lines outlive the pump that queued them.
class HandOff : public std::enable_shared_from_this<HandOff> {
public:
    // Far more than a game ever has in flight (one line per move), and few
    // enough that a flood holds a few kilobytes and the UI thread spends a
    // short slice on lines before it looks at input and paint again.
    static constexpr int kMostWaiting = 256;
    // Reading resumes once the UI thread has brought the count down to
    // this, so it still has lines to apply while the next ones are read.
    static constexpr int kResumeAt = kMostWaiting / 2;

    HandOff(UiQueue& ui, LinkWindow& window);
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    // Raised when the UI thread has caught up with a full hand-off. Set
    // once, by the pump, before the first line is queued.
    void wakeWhenCaughtUp(std::shared_ptr<Wakeup> wakeup) { caughtUp_ = std::move(wakeup); }

    // Network thread: the line goes behind everything queued before it.
    void queue(std::string line);
    // Network thread: no more lines until the UI thread has caught up.
    bool full() const { return waiting_ >= kMostWaiting; }
    // UI thread, once a line has been applied.
    void applied();

    int waiting() const { return waiting_; }
    // The most that ever waited at once.
    int mostEverWaiting() const { return mostEver_; }
    long long appliedCount() const { return applied_; }

private:
    UiQueue& ui_;
    LinkWindow& window_;  // outlives the queue
    std::shared_ptr<Wakeup> caughtUp_;
    std::atomic<int> waiting_{0};
    std::atomic<int> mostEver_{0};
    std::atomic<long long> applied_{0};
};

}  // namespace vexmoor::link
