/*
 * Checks which relay is used and how its address is read and written. relayFromEnvironment hands
 * on the raw setting, and relayInUse weighs it against the player's choice and parses it. The
 * first test changes the environment of the whole process, so it unsets the variable when its rows
 * are done.
 */
#include "relay/RelayAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexmoor::relay {
namespace {

// VEXMOOR_RELAY, set for a run, decides whenever it is set, even empty or
// unusable; only when it is unset does the player's relay count.
TEST(RelayAddress, theEnvironmentWinsWhenSet)
{
    // Its host appears in no setting below, so a result shows which source it came from.
    const net::PartnerAddress kept{"kept.example", 4002};
    struct Case {
        const char* setting;  // nullptr: unset
        std::optional<net::PartnerAddress> chosen;
        std::optional<net::PartnerAddress> address;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt},
        {nullptr, kept, kept},
        {"", std::nullopt, std::nullopt},
        {"", kept, std::nullopt},
        {"relay.example", std::nullopt, net::PartnerAddress{"relay.example", kRelayPort}},
        {"relay.example", kept, net::PartnerAddress{"relay.example", kRelayPort}},
        {"relay.example:4100", std::nullopt, net::PartnerAddress{"relay.example", 4100}},
        {"[2001:db8::7]:4100", std::nullopt, net::PartnerAddress{"2001:db8::7", 4100}},
        {"relay.example:0", std::nullopt, std::nullopt},
        {"relay.example:0", kept, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + (c.chosen ? ", kept" : ""));
        // The final 1 overwrites; without it the value left by the row before would stay.
        if (c.setting)
            ::setenv("VEXMOOR_RELAY", c.setting, 1);
        else
            ::unsetenv("VEXMOOR_RELAY");
        // The setting passes through unparsed: "" stays distinct from unset, and "relay.example:0"
        // is refused only by relayInUse.
        EXPECT_EQ(relayFromEnvironment(), c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
        EXPECT_EQ(relayInUse(c.chosen, relayFromEnvironment()), c.address);
    }
    ::unsetenv("VEXMOOR_RELAY");
}

// Written back as typed, the relay's own port left out.
TEST(RelayAddress, writtenBackAsAPersonTypesIt)
{
    // Each text is already in its shortest form, so it must come back letter for letter. 4100 has
    // to differ from kRelayPort, or it would be left out.
    for (const char* typed : {"relay.example", "relay.example:4100", "[2001:db8::7]:4100", "2001:db8::7"}) {
        const auto read = readRelayAddress(typed);
        ASSERT_TRUE(read.address) << typed;
        EXPECT_EQ(relayAddressText(*read.address), typed);
    }
    EXPECT_EQ(relayAddressText({"relay.example", kRelayPort}), "relay.example");
    EXPECT_EQ(readRelayAddress("relay.example:99999").fault, net::AddressFault::BadPort);
}

}  // namespace
}  // namespace vexmoor::relay
