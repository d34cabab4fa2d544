#include "wan/PublicAddress.h"

#include <gtest/gtest.h>

namespace vexmoor::wan {
namespace {

TEST(PublicAddress, ClassifiesWhatARouterCallsItsOutsideAddress)
{
    // The whole text has to be an IPv4 address: three parts, a part of 256, or one trailing space
    // already make it Malformed.
    const struct {
        std::string address;
        AddressKind kind;
    } cases[] = {
        {"80.100.100.1", AddressKind::Public},
        {"8.8.8.8", AddressKind::Public},
        {"172.32.0.1", AddressKind::Public},       // just past 172.16.0.0/12
        {"100.63.255.255", AddressKind::Public},   // just before the shared block
        {"100.128.0.0", AddressKind::Public},      // just past it
        {"223.255.255.254", AddressKind::Public},
        {"10.1.2.3", AddressKind::Inner},
        {"172.16.0.1", AddressKind::Inner},
        {"172.31.255.255", AddressKind::Inner},
        {"192.168.77.1", AddressKind::Inner},
        {"100.64.0.1", AddressKind::Inner},        // carrier-grade NAT
        {"100.127.255.255", AddressKind::Inner},
        {"169.254.10.20", AddressKind::Inner},     // link-local
        {"127.0.0.1", AddressKind::Inner},
        {"0.0.0.0", AddressKind::Inner},           // a router with no outside address
        {"192.0.2.7", AddressKind::Inner},         // documentation
        {"224.0.0.1", AddressKind::Inner},         // multicast
        {"255.255.255.255", AddressKind::Inner},
        {"", AddressKind::Malformed},
        {"1.2.3", AddressKind::Malformed},
        {"1.2.3.4 ", AddressKind::Malformed},
        {"256.1.1.1", AddressKind::Malformed},
        {"::1", AddressKind::Malformed},
        {std::string(100000, '9'), AddressKind::Malformed},
    };
    // The quotes make an empty text or a trailing space visible in a failure message, and the cut
    // at 20 characters keeps the row of 100000 nines from flooding it.
    for (const auto& c : cases)
        EXPECT_EQ(classifyOutsideAddress(c.address), c.kind) << '"' << c.address.substr(0, 20) << '"';
}

}  // namespace
}  // namespace vexmoor::wan
