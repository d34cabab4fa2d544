#include "net/Endpoint.h"
#include "net/Lookup.h"

#include <gtest/gtest.h>

#include <utility>

namespace vexmoor::net {
namespace {

TEST(AddressText, MappedIPv4IsShownDottedAndEverythingElseAsItIs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"::ffff:127.0.0.1", "127.0.0.1"},  // an IPv4 partner of a dual-stack listener
        {"::FFFF:10.0.0.7", "10.0.0.7"},
        {"::ffff:abcd", "::255.255.171.205"},  // not mapped: the last two words
        {"192.168.1.2", "192.168.1.2"},
        {"127.0.0.1", "127.0.0.1"},
        {"::1", "::1"},
        {"::", "::"},
        {"fe80::ffff:1", "fe80::ffff:1"},
        {"::ffff:0:1.2.3.4", "::ffff:0:102:304"},  // translated, not mapped: no IPv4 socket sees it
        {"2001:db8::ffff:1.2.3.4", "2001:db8::ffff:102:304"},
    };
    for (const auto& [address, shown] : cases) {
        const auto numeric = numericAddresses(address, 1200);
        ASSERT_TRUE(numeric) << address;
        EXPECT_EQ(addressText(numeric->endpoints.front()), shown) << address;
    }
    EXPECT_EQ(addressText(Endpoint{}), "");
}

}  // namespace
}  // namespace vexmoor::net
