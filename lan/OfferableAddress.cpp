/*
 * Decides which IPv4 addresses may stand for a partner: machineAddresses() lists this machine's
 * own in inet_ntop's dotted form, and offerable() compares against them as text.
 */
#include "lan/OfferableAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>

namespace vexmoor::lan {

bool offerable(const std::string& address, const std::vector<std::string>& own)
{
    in_addr parsed{};
    // inet_pton takes only the four-part dotted form, no shorthand.
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    const std::uint32_t a = ntohl(parsed.s_addr);
    const std::uint32_t top = a >> 24;
    if (top == 0 || top == 127 || top >= 224)
        return false;
    if ((a >> 16) == ((169u << 8) | 254u))
        return false;
    return std::find(own.begin(), own.end(), address) == own.end();
}

std::vector<std::string> machineAddresses()
{
    std::vector<std::string> found;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return found;
    for (const ifaddrs* i = all; i; i = i->ifa_next) {
        // ifa_addr is null for an interface without an address, so that is tested before the
        // family.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found.emplace_back(text);
    }
    freeifaddrs(all);
    return found;
}

}  // namespace vexmoor::lan
