#pragma once

#include "wan/Router.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

    // The IPv6 firewall: pinholes by id.
    enum class Firewall {
        Closed,    // drops what nobody asked for; opens pinholes
        Open,      // lets inbound IPv6 in: no pinhole needed
        Refusing,  // drops it and opens no pinhole
        Absent,    // the router knows no pinholes (NAT-PMP, IGD of version 1)
    };
    struct Pinhole {
        std::string address;
        std::uint16_t port;
        bool ours = true;  // false: another computer's
    };
    Firewall firewall = Firewall::Closed;
    std::map<int, Pinhole> pinholes;
    std::chrono::seconds pinholeLease{3600};
    int nextPinhole = 1;
    int pinholeRenewals = 0;
    int pinholeCalls = 0;  // opened or asked to open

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
    // Whether a pinhole lets partners reach `address` on `port` (lock held).
    bool letsIn(const std::string& address, std::uint16_t port) const
    {
        return std::any_of(pinholes.begin(), pinholes.end(), [&](const auto& held) {
            return held.second.address == address && held.second.port == port;
        });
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
        table_->changed.wait(lock, [&] { return !table_->hang; });
        table_->inside = false;
        using Outcome = wan::MapResult::Outcome;
        if (!table_->address)
            return {Outcome::NoAnswer};
        if (table_->refuse)
            return {Outcome::Refused};
        std::uint16_t port = request.externalPort;
        if (request.anyPort)
            for (port = 50000; table_->entries.count(port); ++port) {
            }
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
        if (held != table_->entries.end() && held->second.ours)
            table_->entries.erase(held);
        table_->changed.notify_all();
    }

    wan::PinholeResult openPinhole(const std::string& address, std::uint16_t port, std::chrono::seconds) override
    {
        using Outcome = wan::PinholeResult::Outcome;
        using Firewall = RouterTable::Firewall;
        std::lock_guard lock(table_->mutex);
        ++table_->pinholeCalls;
        table_->changed.notify_all();
        if (!table_->address)
            return {Outcome::NoAnswer};
        switch (table_->firewall) {
        case Firewall::Open:
            return {Outcome::NotNeeded};
        case Firewall::Refusing:
            return {Outcome::Refused};
        case Firewall::Absent:
            return {Outcome::Unsupported};
        case Firewall::Closed:
            break;
        }
        const int id = table_->nextPinhole++;
        table_->pinholes[id] = {address, port};
        return {Outcome::Opened, id, table_->pinholeLease};
    }

    bool renewPinhole(int id, std::chrono::seconds) override
    {
        std::lock_guard lock(table_->mutex);
        ++table_->pinholeRenewals;
        table_->changed.notify_all();
        const auto held = table_->pinholes.find(id);
        return held != table_->pinholes.end() && held->second.ours;
    }

    // Like a router that checks nothing: whoever names a pinhole closes it.
    void closePinhole(int id) override
    {
        std::lock_guard lock(table_->mutex);
        table_->pinholes.erase(id);
        table_->changed.notify_all();
    }

private:
    std::shared_ptr<RouterTable> table_;
};

}  // namespace vexmoor::test
