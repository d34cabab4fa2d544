#pragma once

#include "net/PartnerAddress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor::link {

// Why the link tells the user something in a message box. The window words
// it (ui/Texts); the link gives the reason and what goes with it.
struct Problem {
    enum class Kind {
        CannotConnect,  // joining: `reason` is the system's words, or `typed` says
                        // why what was typed was not even tried
        CannotListen,   // hosting: `port` could not be bound, for `reason`
        HostingError,   // the partner's connection failed: `reason` is its error text
    };

    Kind kind;
    std::string reason;
    std::uint16_t port = 0;
    std::optional<net::AddressFault> typed{};

    bool operator==(const Problem&) const = default;
};

}  // namespace vexmoor::link
