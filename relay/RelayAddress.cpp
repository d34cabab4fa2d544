#include "relay/RelayAddress.h"

#include <cstdlib>

namespace vexmoor::relay {

std::optional<net::PartnerAddress> relayAddress()
{
    const char* setting = std::getenv("VEXMOOR_RELAY");
    if (!setting)
        return std::nullopt;
    return net::parsePartnerAddress(setting, kRelayPort);
}

}  // namespace vexmoor::relay
