#include "wan/PublicAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <memory>

namespace vexmoor::wan {

namespace {

struct Block {
    std::uint32_t network;
    int prefix;
};

constexpr std::uint32_t ip(int a, int b, int c, int d)
{
    return std::uint32_t(a) << 24 | std::uint32_t(b) << 16 | std::uint32_t(c) << 8 | std::uint32_t(d);
}

// Addresses that a partner on the internet cannot connect to: a router
// answering one of them sits behind another NAT, or is confused.
constexpr std::array innerBlocks{
    Block{ip(0, 0, 0, 0), 8},        // "this network", the unspecified address
    Block{ip(10, 0, 0, 0), 8},       // private
    Block{ip(100, 64, 0, 0), 10},    // shared: carrier-grade NAT
    Block{ip(127, 0, 0, 0), 8},      // loopback
    Block{ip(169, 254, 0, 0), 16},   // link-local
    Block{ip(172, 16, 0, 0), 12},    // private
    Block{ip(192, 0, 0, 0), 24},     // protocol assignments
    Block{ip(192, 0, 2, 0), 24},     // documentation
    Block{ip(192, 168, 0, 0), 16},   // private
    Block{ip(198, 18, 0, 0), 15},    // benchmarking
    Block{ip(198, 51, 100, 0), 24},  // documentation
    Block{ip(203, 0, 113, 0), 24},   // documentation
    Block{ip(224, 0, 0, 0), 3},      // multicast, reserved and broadcast
};

bool isGlobal(const in6_addr& address)
{
    const auto* b = address.s6_addr;
    if ((b[0] & 0xe0) != 0x20)  // only 2000::/3 is global unicast
        return false;
    return !(b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8);  // documentation
}

}  // namespace

AddressKind classifyOutsideAddress(const std::string& dotted)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1)
        return AddressKind::Malformed;
    const std::uint32_t host = ntohl(parsed.s_addr);
    for (const Block& block : innerBlocks) {
        const std::uint32_t mask = ~std::uint32_t(0) << (32 - block.prefix);
        if ((host & mask) == block.network)
            return AddressKind::Inner;
    }
    return AddressKind::Public;
}

std::string globalIpv6Address()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET6)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
        if (!isGlobal(address->sin6_addr))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
            return text;
    }
    return {};
}

}  // namespace vexmoor::wan
