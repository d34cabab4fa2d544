#pragma once

#include "wan/InternetReach.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vexmoor::test {

using wan::InternetReach;
using wan::Reachability;
using wan::ReachView;

// The views the reach announced, in order, on its own thread.
struct Views {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ReachView> seen;

    InternetReach::Changed recorder()
    {
        return [this](const ReachView& view) {
            std::lock_guard lock(mutex);
            seen.push_back(view);
            changed.notify_all();
        };
    }
    bool waitFor(Reachability state)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return !seen.empty() && seen.back().state == state; });
    }
    // Waits until the last view told satisfies `wanted`.
    template <typename Predicate>
    bool waitUntil(Predicate wanted)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return !seen.empty() && wanted(seen.back()); });
    }
    // Waits until the reach has told what it found, whatever that was.
    bool waitForAnswer()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return !seen.empty() && seen.back().state != Reachability::Searching;
        });
    }
    ReachView first()
    {
        std::lock_guard lock(mutex);
        return seen.empty() ? ReachView{} : seen.front();
    }
    ReachView last()
    {
        std::lock_guard lock(mutex);
        return seen.empty() ? ReachView{} : seen.back();
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

}  // namespace vexmoor::test
