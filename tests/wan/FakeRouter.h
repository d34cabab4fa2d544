/*
 * Stands in for a home router in tests by keeping port mappings in a map in memory. The test and
 * the router share one RouterTable through a shared_ptr, and its single mutex guards mappings and
 * knobs alike. The test turns knobs through change() and waits in waitFor(), which map() and
 * unmap() wake when they notify. Predicates and changes run with the mutex held, so they may call
 * maps() but not mapsNow(), which would lock the same non-recursive mutex again.
 */
#pragma once

#include "wan/Router.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace vexmoor::test {

// A router in memory. Its table and knobs live in `Table`, which the test
// keeps after the reach took the router itself; every change wakes waiters.
struct RouterTable {
    struct Entry {
        std::uint16_t internalPort;
        bool ours;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::string> address = std::string("80.100.100.1");
    std::map<std::uint16_t, Entry> entries;  // by outside port
    std::chrono::seconds grantedLease{3600};
    bool refuse = false;
    bool hang = false;  // map() blocks until cleared
    bool inside = false;
    int mapCalls = 0;
    bool destroyed = false;

    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return predicate(); });
    }
    bool mapsNow(std::uint16_t external, std::uint16_t internal)
    {
        std::lock_guard lock(mutex);
        return maps(external, internal);
    }
    template <typename Change>
    void change(Change apply)
    {
        std::lock_guard lock(mutex);
        apply();
        changed.notify_all();
    }
    // Whether the router maps `external` to this computer's `internal`
    // (the caller holds the lock, as inside waitFor).
    bool maps(std::uint16_t external, std::uint16_t internal) const
    {
        const auto found = entries.find(external);
        return found != entries.end() && found->second.ours && found->second.internalPort == internal;
    }
};

class FakeRouter : public wan::Router {
public:
    explicit FakeRouter(std::shared_ptr<RouterTable> table) : table_(std::move(table)) {}
    ~FakeRouter() override
    {
        table_->change([&] { table_->destroyed = true; });
    }

    std::optional<std::string> publicAddress() override
    {
        std::lock_guard lock(table_->mutex);
        return table_->address;
    }

    wan::MapResult map(const wan::PortRequest& request) override
    {
        std::unique_lock lock(table_->mutex);
        ++table_->mapCalls;
        table_->inside = true;
        table_->changed.notify_all();
        // Waiting releases the mutex, so the test can see `inside` and clear `hang` through
        // change() while this call is blocked. The knobs below are read afterwards and so count as
        // they stand by then.
        table_->changed.wait(lock, [&] { return !table_->hang; });
        table_->inside = false;
        using Outcome = wan::MapResult::Outcome;
        if (!table_->address)
            return {Outcome::NoAnswer};
        if (table_->refuse)
            return {Outcome::Refused};
        std::uint16_t port = request.externalPort;
        // Takes the first port from 50000 up without an entry, whoever owns it: with 50000 and
        // 50001 taken, it grants 50002.
        if (request.anyPort)
            for (port = 50000; table_->entries.count(port); ++port) {
            }
        // An entry of our own is overwritten, which makes a renewal succeed; another computer's
        // entry stays and gives a conflict.
        const auto held = table_->entries.find(port);
        if (held != table_->entries.end() && !held->second.ours)
            return {Outcome::Conflict};
        table_->entries[port] = {request.internalPort, true};
        table_->changed.notify_all();
        return {Outcome::Granted, port, table_->grantedLease};
    }

    void unmap(std::uint16_t, std::uint16_t externalPort) override
    {
        std::lock_guard lock(table_->mutex);
        const auto held = table_->entries.find(externalPort);
        // Another computer's entry survives, and a port without an entry is no error.
        if (held != table_->entries.end() && held->second.ours)
            table_->entries.erase(held);
        table_->changed.notify_all();
    }

private:
    std::shared_ptr<RouterTable> table_;
};

}  // namespace vexmoor::test
