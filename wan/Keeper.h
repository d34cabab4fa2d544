#pragma once

#include "wan/Reach.h"
#include "wan/Router.h"

#include <array>
#include <chrono>
#include <functional>

namespace vexmoor::wan {

// What the reach decides, without a thread: which wanted port to map,
// renew or remove now, which pinhole in the router's IPv6 firewall to open,
// renew or close, what the view becomes, and when to look again.
// Every call to the router happens inside step() or releaseAll().
class Keeper {
public:
    using Clock = std::chrono::steady_clock;
    using Publish = std::function<void(const ReachView&)>;

    Keeper(Router& router, const ReachConfig& config, Publish publish);

    // Brings the router in line with `wanted` as of `now`; returns when to
    // be called again if nothing changes before (Clock::time_point::max()
    // for never).
    Clock::time_point step(WantedPorts wanted, Clock::time_point now);
    // Removes every mapping and pinhole held (at the end).
    void releaseAll();

    // The outside ports tried, in order, when the wished one belongs to
    // another computer, before any port the router offers: the same for the
    // same inside port, so that a copy started again finds the mapping it
    // left and reuses it.
    static std::uint16_t alternativePort(std::uint16_t internalPort, int attempt);
    static constexpr int alternativesTried = 4;

private:
    struct Pinhole {
        std::string address;  // this computer's IPv6 address it lets partners reach
        int id = 0;
        std::chrono::seconds lease{0};  // granted when opened
        bool open = false;
        bool needless = false;  // the router lets inbound IPv6 in without one
        Clock::time_point dueAt{};
    };
    struct Slot {
        std::uint16_t internal = 0;
        std::uint16_t external = 0;  // granted, or last granted
        bool held = false;
        Clock::time_point dueAt{};
        Pinhole pinhole;
    };

    MapResult::Outcome mapSlot(Slot& slot, Clock::time_point now);
    void unmapSlot(Slot& slot);
    void keepPinhole(Pinhole& pinhole, std::uint16_t port, const std::string& address, Clock::time_point now);
    void closePinhole(Pinhole& pinhole);
    void release(Slot& slot);
    Clock::time_point halfLease(std::chrono::seconds granted, Clock::time_point now) const;
    void show(ReachView view);

    Router& router_;
    const ReachConfig& config_;
    Publish publish_;
    std::array<Slot, 2> slots_{};  // the game's, the chat's
    ReachView view_;
};

}  // namespace vexmoor::wan
