#pragma once

#include "net/PartnerAddress.h"

#include <cstdint>
#include <optional>

namespace vexmoor::relay {

// The port a relay listens on when its address names none.
inline constexpr std::uint16_t kRelayPort = 4001;

// The relay both copies dial, from the setting VEXMOOR_RELAY ("host" or
// "host:port"). There is no default: a relay is somebody's server, and
// nobody's is used unasked. Nothing when it is unset or no address.
std::optional<net::PartnerAddress> relayAddress();

}  // namespace vexmoor::relay
