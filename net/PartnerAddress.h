#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor::net {

// The partner's game server as a person names it: a host (a name or a
// numeric address, IPv6 without brackets) and its port.
struct PartnerAddress {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const PartnerAddress&) const = default;
};

// Why what a person typed is no address, in terms a person can act on;
// the window words each.
enum class AddressFault {
    NoHost,           // nothing but blanks, or nothing before ":port"
    BadPort,          // a port that is not a number from 1 to 65535
    UnclosedBracket,  // "[" with no "]"
    StrayBracket,     // a "]" with no "[", a bracket inside, or text after "]" that is not ":port"
    Blank,            // a blank or a control character inside the host
    TooLong,          // longer than a name can be: 253 characters, 63 between two dots
    BadIPv4,          // digits and dots that are no IPv4 address (a number above 255, two dots together)
    NotGameCode,      // shaped as a game code (relay/GameCode), with a letter no code holds
};

// What typed text came to: the address, or why it is none.
struct TypedAddress {
    std::optional<PartnerAddress> address;
    std::optional<AddressFault> fault;  // set exactly when `address` is not
};

// What a person typed: "host", "1.2.3.4", "1.2.3.4:40123", "name.example:40123", "[2001:db8::1]:40123",
// "[2001:db8::1]", a bare IPv6 "2001:db8::1" (several colons, no brackets: the whole is the host).
// A bare address means `defaultPort`. Surrounding blanks are ignored. No address, with its fault, for
// text that cannot be one: empty host, port 0 or > 65535 or not digits, unbalanced brackets, text after
// "]" that is not ":port", a host with blanks or control characters in it, one longer than a name can
// be, or digits and dots that no resolver reads as IPv4. Text that could be a name is left to the
// resolver: the one fault told elsewhere is NotGameCode.
TypedAddress readPartnerAddress(std::string_view typed, std::uint16_t defaultPort);
// The address alone.
std::optional<PartnerAddress> parsePartnerAddress(std::string_view typed, std::uint16_t defaultPort);

// The reverse, as a person should type it: "1.2.3.4" when port == defaultPort, else "1.2.3.4:40123";
// an IPv6 host with another port in brackets "[2001:db8::1]:40123", with the default port bare.
std::string partnerAddressText(const PartnerAddress& address, std::uint16_t defaultPort);

// The host part of what a person typed, for talking to the same computer
// on another port; the text as it is when it is no address.
std::string partnerHost(std::string_view typed);

}  // namespace vexmoor::net
