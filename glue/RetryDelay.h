#pragma once

#include <algorithm>

namespace vexmoor::glue {

// The wait before trying again to reach a service that was not there (the
// Avahi daemon, the sound server): `firstMs` at first, then twice the wait
// before, but never more than `lastMs`, so that a machine without it does not
// wake an idle copy again and again for nothing. Once the service is reached
// the waits start afresh.
class RetryDelay {
public:
    constexpr explicit RetryDelay(int firstMs, int lastMs = 5 * 60 * 1000) : first_(firstMs), last_(lastMs) {}

    // The wait before the next try.
    constexpr int next()
    {
        wait_ = wait_ == 0 ? first_ : std::min(wait_ * 2, last_);
        return wait_;
    }
    // The service was reached.
    constexpr void reset() { wait_ = 0; }

private:
    int first_;
    int last_;
    int wait_ = 0;  // the last wait, 0 before the first
};

}  // namespace vexmoor::glue
