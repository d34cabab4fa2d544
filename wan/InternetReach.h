#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wan/PublicAddress.h"
#include "wan/Router.h"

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

// Keeps the wanted ports mapped on the home router (NAT-PMP first, UPnP IGD
// otherwise) on a thread of its own, so that nothing on the UI thread waits
// for a router. Renews each lease at half its time, maps again when the
// router forgot it, removes the mappings when they are no longer wanted.
class InternetReach {
public:
    // Called on the reach's own thread whenever the view changes; never
    // after the destructor has returned.
    using Changed = std::function<void(const ReachView&)>;

    // `router` may be null: then nothing ever answers (NoRouter).
    InternetReach(ReachConfig config, Changed changed, std::unique_ptr<Router> router);
    // Removes the mappings, waiting at most `exitBudget` for the router.
    ~InternetReach();
    InternetReach(const InternetReach&) = delete;
    InternetReach& operator=(const InternetReach&) = delete;

    // Returns at once; the thread catches up.
    void want(WantedPorts ports);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The real routers: NAT-PMP, then UPnP IGD, each opened at run time.
std::unique_ptr<Router> makeHomeRouter();

}  // namespace vexmoor::wan
