#pragma once

// What the internet reach is told and what it tells: the ports wanted, its
// settings, and the view the window shows.
#include "wan/PublicAddress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vexmoor::wan {

// How far the internet can reach this computer's game server.
enum class Reachability {
    Off,               // nothing is wanted: the game server is not listening, or mapping is switched off
    Searching,         // asking the router
    Reachable,         // the router maps the game port; give `publicAddress`:`gamePort`
    BehindAnotherNat,  // the router's own outside address is private, shared or link-local
    NoRouter,          // no router answered NAT-PMP or UPnP IGD
    Refused,           // a router answered but mapped nothing
};

// What the window shows of it. `ipv6Address` is a global IPv6 address of
// this computer (empty when it has none): a partner with IPv6 reaches it
// directly, whatever the IPv4 state is.
struct ReachView {
    Reachability state = Reachability::Off;
    std::string publicAddress;   // the router's outside IPv4 address, when it told it
    std::uint16_t gamePort = 0;  // the outside port of the game server when Reachable
    std::string ipv6Address;
    bool operator==(const ReachView&) const = default;
};

// The ports this copy wants reachable now: 0 for one that is not listening.
struct WantedPorts {
    std::uint16_t game = 0;  // the game server's local port, while it listens
    std::uint16_t chat = 0;  // the side chat's local port, while its listener is on
    bool operator==(const WantedPorts&) const = default;
};

struct ReachConfig {
    std::chrono::seconds lease{3600};            // asked of the router; renewed at half
    std::chrono::milliseconds exitBudget{1000};  // the most the destructor waits for removal
    std::string description = "Vexmoor";         // marks a mapping as this program's
    std::chrono::seconds retry{180};             // next try after no answer, a refusal or a second NAT
    std::function<std::string()> findIpv6 = globalIpv6Address;  // this computer's global IPv6 address
};

}  // namespace vexmoor::wan
