#include "relay/RelayAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexmoor::relay {
namespace {

TEST(RelayAddress, comesFromTheSettingAlone)
{
    struct Case {
        const char* setting;  // nullptr: unset
        std::optional<net::PartnerAddress> address;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"relay.example", net::PartnerAddress{"relay.example", kRelayPort}},
        {"relay.example:4100", net::PartnerAddress{"relay.example", 4100}},
        {"[2001:db8::7]:4100", net::PartnerAddress{"2001:db8::7", 4100}},
        {"relay.example:0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting)
            ::setenv("VEXMOOR_RELAY", c.setting, 1);
        else
            ::unsetenv("VEXMOOR_RELAY");
        EXPECT_EQ(relayAddress(), c.address);
    }
    ::unsetenv("VEXMOOR_RELAY");
}

}  // namespace
}  // namespace vexmoor::relay
