/*
 * Checks how typed partner text is split into host and port, how it is written back, and which
 * fault is named when it cannot be read. Two tables carry most cases: readable text with its parse
 * and written form, and unreadable text with its fault. Both readers must refuse the same bad
 * rows, and whatever partnerAddressText writes must parse to the same address again. The default
 * port is an argument of the reading and writing calls, so one test varies it to show that nothing
 * is fixed inside them.
 */
#include "net/PartnerAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexmoor::net {
namespace {

constexpr std::uint16_t kDefault = 1200;

struct Typed {
    const char* text;
    // Optional so that it compares directly with the parser's result; the rows of kTyped all hold
    // an address.
    std::optional<PartnerAddress> parsed;
    const char* written;  // how it is written back; nullptr for text that is no address
};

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
    // The longest a name can be, and the short forms of IPv4 the resolver reads.
    {"a.b", PartnerAddress{"a.b", kDefault}, "a.b"},
    {"127.1", PartnerAddress{"127.1", kDefault}, "127.1"},
    {"10.77.0.255", PartnerAddress{"10.77.0.255", kDefault}, "10.77.0.255"},
    {"ABCD-EFGH-JKLM", PartnerAddress{"ABCD-EFGH-JKLM", kDefault}, "ABCD-EFGH-JKLM"},
};

// Text that is no address, each with what a person should change.
const struct {
    const char* text;
    AddressFault fault;
} kNoAddress[] = {
    {"", AddressFault::NoHost},
    {" \t ", AddressFault::NoHost},
    {":40123", AddressFault::NoHost},
    {"[]", AddressFault::NoHost},
    {"[]:40123", AddressFault::NoHost},
    {"1.2.3.4:", AddressFault::BadPort},
    {"1.2.3.4:0", AddressFault::BadPort},
    {"1.2.3.4:65536", AddressFault::BadPort},
    {"10.77.0.2:99999", AddressFault::BadPort},
    {"1.2.3.4:99999999999999999999", AddressFault::BadPort},
    {"1.2.3.4:12a", AddressFault::BadPort},
    {"1.2.3.4:+80", AddressFault::BadPort},
    {"1.2.3.4:-1", AddressFault::BadPort},
    {"1.2.3.4: 80", AddressFault::BadPort},
    {"[::1]:", AddressFault::BadPort},
    {"[::1]:x", AddressFault::BadPort},
    {"[::1]:80:81", AddressFault::BadPort},
    {"[2001:db8::1", AddressFault::UnclosedBracket},
    {"[::1", AddressFault::UnclosedBracket},
    {"[", AddressFault::UnclosedBracket},
    {"2001:db8::1]", AddressFault::StrayBracket},
    {"[[::1]]", AddressFault::StrayBracket},
    {"[::1]40123", AddressFault::StrayBracket},
    {"[::1]x", AddressFault::StrayBracket},
    {"part ner.example", AddressFault::Blank},
    {"a\x01", AddressFault::Blank},
    {"partner.example\x7f:40123", AddressFault::Blank},
    {"10.77.0.256", AddressFault::BadIPv4},
    {"10.77.0.1000", AddressFault::BadIPv4},
    {"10..0.2", AddressFault::BadIPv4},
    {"10.77.0.2.", AddressFault::BadIPv4},
    {"1.2.3.4.5", AddressFault::BadIPv4},
    {"10.77.0.256:40123", AddressFault::BadIPv4},
};

TEST(PartnerAddress, TextThatIsNoAddressSaysWhatIsWrong)
{
    for (const auto& t : kNoAddress) {
        const TypedAddress read = readPartnerAddress(t.text, kDefault);
        EXPECT_FALSE(read.address) << '"' << t.text << '"';
        EXPECT_EQ(read.fault, t.fault) << '"' << t.text << '"';
        // The plain parser gives no reason, so all it can show here is that it refuses the same
        // text as the reader that names the fault.
        EXPECT_EQ(parsePartnerAddress(t.text, kDefault), std::nullopt) << '"' << t.text << '"';
    }
}

// A name is at most 253 characters, 63 between two dots; one beyond either
// is too long, and so is the 300-character text a paste may bring.
TEST(PartnerAddress, ANameLongerThanDnsCarriesIsTooLong)
{
    const std::string label(63, 'a');
    // Three labels of 63, three dots and 61 more make 189 + 3 + 61 = 253. The last label stops at
    // 61 so that one more letter breaks the total alone: 62 is still a legal label.
    const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');
    ASSERT_EQ(longest.size(), 253u);
    // The two rows with a 64-character label are 72 characters in all, far below 253, so just the
    // limit between dots can refuse them. The port and the brackets do not count towards the
    // name's length.
    const struct {
        std::string text;
        std::optional<AddressFault> fault;
    } rows[] = {
        {longest, std::nullopt},
        {longest + ":40123", std::nullopt},
        {longest + "b", AddressFault::TooLong},
        {label + "a.example", AddressFault::TooLong},
        {"partner." + label + "a", AddressFault::TooLong},
        {std::string(300, 'x'), AddressFault::TooLong},
        {"[" + std::string(300, 'x') + "]:40123", AddressFault::TooLong},
    };
    for (const auto& row : rows) {
        const TypedAddress read = readPartnerAddress(row.text, kDefault);
        // Failures print the length, as the text itself may run to hundreds of letters; the number
        // includes any port and brackets.
        EXPECT_EQ(read.fault, row.fault) << row.text.size() << " characters";
        // An address is there exactly when no fault is, so a caller may test either one.
        EXPECT_EQ(read.address.has_value(), !row.fault) << row.text.size() << " characters";
    }
}

TEST(PartnerAddress, ParsesWhatAPersonTypesAndWritesItBackAsOneShouldType)
{
    for (const Typed& t : kTyped) {
        const std::optional<PartnerAddress> parsed = parsePartnerAddress(t.text, kDefault);
        EXPECT_EQ(parsed, t.parsed) << '"' << t.text << '"';
        // EXPECT_EQ does not end the round, so a failed parse has to be skipped before it is
        // dereferenced below.
        if (!parsed || !t.written)
            continue;
        const std::string written = partnerAddressText(*parsed, kDefault);
        EXPECT_EQ(written, t.written) << t.text;
        // The round trip compares meaning, not spelling: "[::1]:1200" is written "::1", which
        // reads back as host ::1 with port 1200.
        EXPECT_EQ(parsePartnerAddress(written, kDefault), parsed) << written;
    }
}

TEST(PartnerAddress, TheDefaultPortIsTheCallersAndABareAddressNeverShowsIt)
{
    EXPECT_EQ(parsePartnerAddress("1.2.3.4", 1024), (PartnerAddress{"1.2.3.4", 1024}));
    EXPECT_EQ(partnerAddressText({"1.2.3.4", 1200}, 1024), "1.2.3.4:1200");
    // Without brackets this would be 2001:db8::1:1200, itself a valid IPv6 address, and the port
    // would be lost in the host.
    EXPECT_EQ(partnerAddressText({"2001:db8::1", 1200}, 1024), "[2001:db8::1]:1200");
    EXPECT_EQ(partnerAddressText({"2001:db8::1", 1024}, 1024), "2001:db8::1");
}

TEST(PartnerAddress, HostPartIsTheTypedTextWhenItIsNoAddress)
{
    EXPECT_EQ(partnerHost("[2001:db8::1]:40123"), "2001:db8::1");
    EXPECT_EQ(partnerHost("1.2.3.4:40123"), "1.2.3.4");
    EXPECT_EQ(partnerHost(" partner.example "), "partner.example");
    EXPECT_EQ(partnerHost("::1"), "::1");
    // Port 0 is refused, so nothing is split off and the whole text comes back, port included.
    EXPECT_EQ(partnerHost("1.2.3.4:0"), "1.2.3.4:0");
    EXPECT_EQ(partnerHost(""), "");
}

}  // namespace
}  // namespace vexmoor::net
