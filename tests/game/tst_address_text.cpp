/*
 * Checks, pair by pair, that dottedAddress drops a leading ::ffff:, in either letter case, only
 * when a dotted IPv4 address follows.
 */
#include "game/AddressText.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressText, MappedIPv4IsShownDottedAndEverythingElseAsItIs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"::FFFF:10.0.0.7", "10.0.0.7"},
        {"192.168.1.2", "192.168.1.2"},
        {"::1", "::1"},
        {"fe80::ffff:1", "fe80::ffff:1"},
        {"::ffff:abcd", "::ffff:abcd"},  // not a mapped IPv4 address in dotted form
        {"::ffff:", "::ffff:"},
        {"", ""},
    };
    // A mismatch doesn't stop the loop, so later pairs still run; the streamed address tells which
    // one failed.
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(vexmoor::game::dottedAddress(address), shown) << address;
}

}  // namespace
