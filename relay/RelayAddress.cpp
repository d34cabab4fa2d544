/*
 * Settles which relay is dialled, the environment's or the player's, and reads and writes relay
 * addresses by the partner address rules with kRelayPort as the port.
 */
#include "relay/RelayAddress.h"

#include <cstdlib>

namespace vexmoor::relay {

std::optional<std::string> relayFromEnvironment()
{
    const char* setting = std::getenv("VEXMOOR_RELAY");
    if (!setting)
        return std::nullopt;
    return std::string(setting);
}

std::optional<net::PartnerAddress> relayInUse(std::optional<net::PartnerAddress> chosen,
                                              const std::optional<std::string>& environment)
{
    if (!environment)
        return chosen;
    // This result stands even when it holds no address: `chosen` is not tried instead.
    return readRelayAddress(*environment).address;
}

net::TypedAddress readRelayAddress(std::string_view typed) { return net::readPartnerAddress(typed, kRelayPort); }

std::string relayAddressText(const net::PartnerAddress& address)
{
    return net::partnerAddressText(address, kRelayPort);
}

}  // namespace vexmoor::relay
