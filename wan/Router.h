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
};

}  // namespace vexmoor::wan
