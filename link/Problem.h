#pragma once

#include <cstdint>
#include <string>

namespace vexmoor::link {

// Why the link tells the user something in a message box. The window words
// it (ui/Texts); the link gives the reason and what goes with it.
struct Problem {
    enum class Kind {
        CannotConnect,  // joining: `reason` is the system's words
        CannotListen,   // hosting: `port` could not be bound, for `reason`
        HostingError,   // the partner's connection failed: `reason` is its error text
    };

    Kind kind;
    std::string reason;
    std::uint16_t port = 0;

    bool operator==(const Problem&) const = default;
};

}  // namespace vexmoor::link
