#pragma once

#include <string>

namespace vexmoor::wan {

enum class AddressKind {
    Public,     // reachable from the internet
    Inner,      // private, shared (carrier-grade NAT), link-local, loopback, unspecified, reserved
    Malformed,  // not a dotted IPv4 address
};

// What a router's answer for its outside address says about the way in.
AddressKind classifyOutsideAddress(const std::string& dotted);

// A global IPv6 address of this computer, as text, or "" when it has none.
std::string globalIpv6Address();

}  // namespace vexmoor::wan
