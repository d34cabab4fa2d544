/*
 * Picks the relay to dial: once the variable is set, the parser's answer stands and `remembered`
 * is ignored.
 */
#include "relay/RelayAddress.h"

#include <cstdlib>

namespace vexmoor::relay {

std::optional<net::PartnerAddress> relayAddress(std::optional<net::PartnerAddress> remembered)
{
    const char* setting = std::getenv("VEXMOOR_RELAY");
    if (!setting)
        return remembered;
    return net::parsePartnerAddress(setting, kRelayPort);
}

}  // namespace vexmoor::relay
