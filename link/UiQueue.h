#pragma once

#include <functional>

namespace vexmoor::link {

// Runs work on the UI thread, one item at a time, in the order posted.
// post() may be called from any thread and never waits for the UI thread.
class UiQueue {
public:
    virtual ~UiQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace vexmoor::link
