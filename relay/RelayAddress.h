#pragma once

#include "net/PartnerAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor::relay {

// The port a relay listens on when its address names none.
inline constexpr std::uint16_t kRelayPort = 4001;

// The environment's VEXMOOR_RELAY ("host" or "host:port") as set for this
// run, even empty; nothing when it is unset.
std::optional<std::string> relayFromEnvironment();

// The relay both copies dial: the environment's when it is set, else the
// one the player chose. The variable wins because it is set for one run: it
// is how a player tries another relay, or none (set empty), without
// touching what is kept. There is no default: a relay is somebody's server,
// and nobody's is used unasked. Nothing when neither names an address.
std::optional<net::PartnerAddress> relayInUse(std::optional<net::PartnerAddress> chosen,
                                              const std::optional<std::string>& environment);

// What a person typed as the relay's address, its port kRelayPort unless
// it names one; and the address written back as one would type it.
net::TypedAddress readRelayAddress(std::string_view typed);
std::string relayAddressText(const net::PartnerAddress& address);

}  // namespace vexmoor::relay
