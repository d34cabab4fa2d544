/*
 * Pins down how typed partner addresses are read and how they are written back. One table drives
 * the main test: each row is parsed, compared, written out and parsed again, so reading and
 * writing must agree with each other as well as with the table. The other two tests cover a
 * different default port and the host part on its own.
 */
#include "net/PartnerAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexmoor::net {
namespace {

constexpr std::uint16_t kDefault = 1200;

// One row of the table. `parsed` and `written` go together: a row without an address has nullopt
// and nullptr.
struct Typed {
    const char* text;
    std::optional<PartnerAddress> parsed;
    const char* written;  // how it is written back; nullptr for text that is no address
};

// Two or more colons without brackets make the whole text a host, as in "2001:db8::1"; a single
// colon splits off a port. Ports run from 1 to 65535 in digits alone, and leading zeros are
// dropped, so 040123 is 40123. Brackets are written back when the host has a colon and a port
// follows, or when it has exactly one colon, as in "[a:b]".
const Typed kTyped[] = {
    // Bare: the default port, the host exactly as before.
    {"partner.example", PartnerAddress{"partner.example", kDefault}, "partner.example"},
    {"1.2.3.4", PartnerAddress{"1.2.3.4", kDefault}, "1.2.3.4"},
    {"keuken-pc", PartnerAddress{"keuken-pc", kDefault}, "keuken-pc"},
    {"bücher.example", PartnerAddress{"bücher.example", kDefault}, "bücher.example"},
    {"2001:db8::1", PartnerAddress{"2001:db8::1", kDefault}, "2001:db8::1"},
    {"::1", PartnerAddress{"::1", kDefault}, "::1"},
    {"fe80::1%eth0", PartnerAddress{"fe80::1%eth0", kDefault}, "fe80::1%eth0"},
    {"  1.2.3.4\t", PartnerAddress{"1.2.3.4", kDefault}, "1.2.3.4"},
    // With a port.
    {"1.2.3.4:40123", PartnerAddress{"1.2.3.4", 40123}, "1.2.3.4:40123"},
    {"name.example:1", PartnerAddress{"name.example", 1}, "name.example:1"},
    {"name.example:65535", PartnerAddress{"name.example", 65535}, "name.example:65535"},
    {"1.2.3.4:1200", PartnerAddress{"1.2.3.4", kDefault}, "1.2.3.4"},
    {"1.2.3.4:040123", PartnerAddress{"1.2.3.4", 40123}, "1.2.3.4:40123"},
    {" name.example:40123 ", PartnerAddress{"name.example", 40123}, "name.example:40123"},
    // Brackets.
    {"[2001:db8::1]:40123", PartnerAddress{"2001:db8::1", 40123}, "[2001:db8::1]:40123"},
    {"[2001:db8::1]", PartnerAddress{"2001:db8::1", kDefault}, "2001:db8::1"},
    {"[::1]:1200", PartnerAddress{"::1", kDefault}, "::1"},
    {"[1.2.3.4]:40123", PartnerAddress{"1.2.3.4", 40123}, "1.2.3.4:40123"},
    {"[name.example]", PartnerAddress{"name.example", kDefault}, "name.example"},
    // One colon inside brackets cannot go bare: it would read as a port.
    {"[a:b]", PartnerAddress{"a:b", kDefault}, "[a:b]"},
    {"[a:b]:7", PartnerAddress{"a:b", 7}, "[a:b]:7"},
    // No address.
    {"", std::nullopt, nullptr},
    {" \t ", std::nullopt, nullptr},
    {":40123", std::nullopt, nullptr},
    {"1.2.3.4:", std::nullopt, nullptr},
    {"1.2.3.4:0", std::nullopt, nullptr},
    {"1.2.3.4:65536", std::nullopt, nullptr},
    {"1.2.3.4:99999999999999999999", std::nullopt, nullptr},
    {"1.2.3.4:12a", std::nullopt, nullptr},
    {"1.2.3.4:+80", std::nullopt, nullptr},
    {"1.2.3.4:-1", std::nullopt, nullptr},
    {"1.2.3.4: 80", std::nullopt, nullptr},
    {"[]", std::nullopt, nullptr},
    {"[]:40123", std::nullopt, nullptr},
    {"[2001:db8::1", std::nullopt, nullptr},
    {"2001:db8::1]", std::nullopt, nullptr},
    {"[[::1]]", std::nullopt, nullptr},
    {"[::1]40123", std::nullopt, nullptr},
    {"[::1]:", std::nullopt, nullptr},
    {"[::1]:x", std::nullopt, nullptr},
    {"[::1]:80:81", std::nullopt, nullptr},
    {"part ner.example", std::nullopt, nullptr},
    {"a\x01", std::nullopt, nullptr},
};

TEST(PartnerAddress, ParsesWhatAPersonTypesAndWritesItBackAsOneShouldType)
{
    for (const Typed& t : kTyped) {
        const std::optional<PartnerAddress> parsed = parsePartnerAddress(t.text, kDefault);
        EXPECT_EQ(parsed, t.parsed) << '"' << t.text << '"';
        // Both are tested because a row that should fail but parses has no text to compare with;
        // the mismatch is already reported above.
        if (!parsed || !t.written)
            continue;
        const std::string written = partnerAddressText(*parsed, kDefault);
        EXPECT_EQ(written, t.written) << t.text;
        // Writing may change the text but not its meaning: "[::1]:1200" becomes "::1", which must
        // parse to the same host and port.
        EXPECT_EQ(parsePartnerAddress(written, kDefault), parsed) << written;
    }
}

TEST(PartnerAddress, TheDefaultPortIsTheCallersAndABareAddressNeverShowsIt)
{
    EXPECT_EQ(parsePartnerAddress("1.2.3.4", 1024), (PartnerAddress{"1.2.3.4", 1024}));
    // Port 1200 is written out here because the caller's default is 1024; what counts is the
    // argument, not a fixed port.
    EXPECT_EQ(partnerAddressText({"1.2.3.4", 1200}, 1024), "1.2.3.4:1200");
    EXPECT_EQ(partnerAddressText({"2001:db8::1", 1200}, 1024), "[2001:db8::1]:1200");
    EXPECT_EQ(partnerAddressText({"2001:db8::1", 1024}, 1024), "2001:db8::1");
}

TEST(PartnerAddress, HostPartIsTheTypedTextWhenItIsNoAddress)
{
    EXPECT_EQ(partnerHost("[2001:db8::1]:40123"), "2001:db8::1");
    EXPECT_EQ(partnerHost("1.2.3.4:40123"), "1.2.3.4");
    EXPECT_EQ(partnerHost(" partner.example "), "partner.example");
    EXPECT_EQ(partnerHost("::1"), "::1");
    // Port 0 makes this no address, so the text comes back whole instead of being cut at the
    // colon.
    EXPECT_EQ(partnerHost("1.2.3.4:0"), "1.2.3.4:0");
    EXPECT_EQ(partnerHost(""), "");
}

}  // namespace
}  // namespace vexmoor::net
