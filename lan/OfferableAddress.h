#pragma once

#include <string>
#include <vector>

namespace vexmoor::lan {

// Whether a resolved address may be offered as a partner's: a dotted IPv4
// address of a single host somewhere else. Not offered: anything that does
// not parse, "this network" (0/8), loopback (127/8), link-local
// (169.254/16, where the game client has no route it could choose),
// multicast and the reserved block above it (224/3, the broadcast address
// among them), and `own`, the addresses of this machine: a neighbour that
// publishes one of them would have the player connect to himself.
bool offerable(const std::string& address, const std::vector<std::string>& own);

// The IPv4 addresses of this machine's interfaces, dotted; empty when they
// cannot be read.
std::vector<std::string> machineAddresses();

}  // namespace vexmoor::lan
