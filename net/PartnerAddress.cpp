#include "net/PartnerAddress.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexmoor::net {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The longest name DNS carries, and the longest part of it between dots.
constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits and dots alone that the resolver would not read as an IPv4
// address either: two dots together, a dot at an end, more than four
// numbers, or four with one above 255. Fewer numbers are left to it, which
// reads "127.1" as 127.0.0.1.
bool isBrokenIPv4(std::string_view host)
{
    if (host.find('.') == std::string_view::npos ||
        !std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; }))
        return false;
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t dot = host.find('.', from);
        parts.push_back(host.substr(from, dot == std::string_view::npos ? dot : dot - from));
        if (dot == std::string_view::npos)
            break;
        from = dot + 1;
    }
    if (parts.size() > 4)
        return true;
    for (std::string_view part : parts) {
        if (part.empty())
            return true;
        if (parts.size() == 4 && (part.size() > 3 || std::stoi(std::string(part)) > 255))
            return true;
    }
    return false;
}

bool hasLongLabel(std::string_view host)
{
    for (std::size_t from = 0; from <= host.size();) {
        const std::size_t dot = std::min(host.find('.', from), host.size());
        if (dot - from > kMaxLabelLength)
            return true;
        from = dot + 1;
    }
    return false;
}

// No name or address holds a blank, a control character or a bracket (such
// a host could not be written back so that it reads the same), nor is
// longer than DNS carries.
std::optional<AddressFault> hostFault(std::string_view host)
{
    if (host.empty())
        return AddressFault::NoHost;
    if (host.find_first_of("[]") != std::string_view::npos)
        return AddressFault::StrayBracket;
    if (std::any_of(host.begin(), host.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7f;
        }))
        return AddressFault::Blank;
    if (host.size() > kMaxHostLength || hasLongLabel(host))
        return AddressFault::TooLong;
    if (isBrokenIPv4(host))
        return AddressFault::BadIPv4;
    return std::nullopt;
}

std::optional<std::uint16_t> portOf(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    unsigned long value = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

TypedAddress faulty(AddressFault fault) { return {std::nullopt, fault}; }

TypedAddress made(std::string_view host, std::optional<std::uint16_t> port)
{
    if (const std::optional<AddressFault> fault = hostFault(host))
        return faulty(*fault);
    if (!port)
        return faulty(AddressFault::BadPort);
    return {PartnerAddress{std::string(host), *port}, std::nullopt};
}

}  // namespace

TypedAddress readPartnerAddress(std::string_view typed, std::uint16_t defaultPort)
{
    const std::string_view text = trimmed(typed);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return faulty(AddressFault::UnclosedBracket);
        const std::string_view host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return made(host, defaultPort);
        if (rest.front() != ':')
            return faulty(AddressFault::StrayBracket);
        return made(host, portOf(rest.substr(1)));
    }
    const std::size_t colon = text.find(':');
    // No colon: a name or an IPv4 address; more than one: an IPv6 address.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return made(text, defaultPort);
    return made(text.substr(0, colon), portOf(text.substr(colon + 1)));
}

std::optional<PartnerAddress> parsePartnerAddress(std::string_view typed, std::uint16_t defaultPort)
{
    return readPartnerAddress(typed, defaultPort).address;
}

std::string partnerAddressText(const PartnerAddress& address, std::uint16_t defaultPort)
{
    const auto colons = std::count(address.host.begin(), address.host.end(), ':');
    if (address.port == defaultPort && colons != 1)
        return address.host;
    const std::string port = ":" + std::to_string(address.port);
    // A single colon would read as the port's, so such a host keeps its
    // brackets even with the default port.
    if (colons > 0)
        return "[" + address.host + "]" + (address.port == defaultPort ? std::string() : port);
    return address.host + port;
}

std::string partnerHost(std::string_view typed)
{
    // The port plays no part here; any default does.
    if (auto address = parsePartnerAddress(typed, 1))
        return address->host;
    return std::string(typed);
}

}  // namespace vexmoor::net
