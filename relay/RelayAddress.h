#pragma once

#include "net/PartnerAddress.h"

#include <cstdint>
#include <optional>

namespace vexmoor::relay {

// The port a relay listens on when its address names none.
inline constexpr std::uint16_t kRelayPort = 4001;

// The relay both copies dial, from the environment's VEXMOOR_RELAY ("host"
// or "host:port") when it is set, else the one the player's settings
// remember. The variable wins because it is set for one run: it is how a
// player tries another relay, or none (set empty), without touching what is
// kept. There is no default: a relay is somebody's server, and nobody's is
// used unasked. Nothing when neither names an address.
std::optional<net::PartnerAddress> relayAddress(std::optional<net::PartnerAddress> remembered = {});

}  // namespace vexmoor::relay
