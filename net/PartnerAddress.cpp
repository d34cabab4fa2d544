#include "net/PartnerAddress.h"

#include <algorithm>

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

// No name or address holds a blank, a control character or a bracket; such
// a host could not be written back so that it reads the same.
bool isHost(std::string_view host)
{
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '[' || c == ']';
    });
}

std::optional<std::uint16_t> portOf(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    unsigned long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<PartnerAddress> made(std::string_view host, std::optional<std::uint16_t> port)
{
    if (!isHost(host) || !port)
        return std::nullopt;
    return PartnerAddress{std::string(host), *port};
}

}  // namespace

std::optional<PartnerAddress> parsePartnerAddress(std::string_view typed, std::uint16_t defaultPort)
{
    const std::string_view text = trimmed(typed);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return made(host, defaultPort);
        if (rest.front() != ':')
            return std::nullopt;
        return made(host, portOf(rest.substr(1)));
    }
    const std::size_t colon = text.find(':');
    // No colon: a name or an IPv4 address; more than one: an IPv6 address.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return made(text, defaultPort);
    return made(text.substr(0, colon), portOf(text.substr(colon + 1)));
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
