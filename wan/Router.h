#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor::wan {

// A TCP port this computer asks the router to open.
struct PortRequest {
    std::uint16_t internalPort = 0;
    std::uint16_t externalPort = 0;  // wished
    std::chrono::seconds lease{3600};
    std::string description;
    bool anyPort = false;  // take any outside port the router offers instead of the wished one
};

struct MapResult {
    enum class Outcome {
        Granted,   // mapped: `externalPort` for `lease`
        Conflict,  // the wished outside port is not to be had (another computer's)
        Refused,   // the router answered but will not map it
        NoAnswer,  // nothing answered in time
    };
    Outcome outcome = Outcome::NoAnswer;
    std::uint16_t externalPort = 0;
    std::chrono::seconds lease{0};
};

// What became of asking the router's IPv6 firewall to let partners in.
struct PinholeResult {
    enum class Outcome {
        Opened,       // open for `lease`; `id` names it for renewal and removal
        NotNeeded,    // the router says its firewall lets inbound IPv6 in anyway
        Refused,      // a firewall stands in the way and will not open
        Unsupported,  // this protocol has no pinholes (NAT-PMP)
        NoAnswer,     // nothing answered in time
    };
    Outcome outcome = Outcome::NoAnswer;
    int id = 0;
    std::chrono::seconds lease{0};
};

// One way of asking a home router for a port mapping. Every call may block
// (the reach calls them on its own thread), but each gives up by itself
// after a few seconds.
class Router {
public:
    virtual ~Router() = default;
    // The router's outside IPv4 address as text, or nothing when no router
    // answered.
    virtual std::optional<std::string> publicAddress() = 0;
    virtual MapResult map(const PortRequest& request) = 0;
    virtual void unmap(std::uint16_t internalPort, std::uint16_t externalPort) = 0;

    // Inbound TCP from anywhere to `address` (this computer's global IPv6
    // address) on `port`, through the router's IPv6 firewall. A protocol
    // without pinholes (NAT-PMP) keeps these.
    virtual PinholeResult openPinhole(const std::string& address, std::uint16_t port, std::chrono::seconds lease)
    {
        (void)address, (void)port, (void)lease;
        return {PinholeResult::Outcome::Unsupported};
    }
    // Whether the router still held pinhole `id` and now keeps it for `lease`.
    virtual bool renewPinhole(int id, std::chrono::seconds lease)
    {
        (void)id, (void)lease;
        return false;
    }
    virtual void closePinhole(int id) { (void)id; }
};

}  // namespace vexmoor::wan
