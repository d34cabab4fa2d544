#pragma once

#include "net/Endpoint.h"
#include "net/Socket.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::net {

// Which addresses a host may stand for: the game link speaks IPv4 alone,
// the side chat either.
enum class Family { Any, IPv4 };

// What a host stands for: its addresses in the order the system prefers
// them, or, when there are none, the system's words for why.
struct Addresses {
    std::vector<Endpoint> endpoints;
    std::string error;
};

// A numeric address, answered at once without asking any name service;
// nothing when `host` is a name.
std::optional<Addresses> numericAddresses(const std::string& host, std::uint16_t port, Family family = Family::Any);

// A name or an address. A name may wait for the network's name service, for
// seconds: never on the UI thread. A name in another script is looked up in
// its ASCII form, as the name service knows it.
Addresses lookUp(const std::string& host, std::uint16_t port, Family family = Family::Any);

// The system's words for a host that stands for no address.
std::string hostNotFoundText();

// The one rule for connecting to a host: each of its addresses in the
// order the system gave them, once, until one connects; the failure of the
// last one tried is the one reported.
class Attempts {
public:
    explicit Attempts(std::vector<Endpoint> endpoints = {}) : endpoints_(std::move(endpoints)) {}
    // The address to try now; nullptr once every one has been tried.
    const Endpoint* next() { return next_ < endpoints_.size() ? &endpoints_[next_++] : nullptr; }

private:
    std::vector<Endpoint> endpoints_;
    std::size_t next_ = 0;
};

// A blocking connect by that rule. The socket on success; else an invalid
// one and the errno value of the last failure.
struct Connected {
    Socket socket;
    int error = 0;
};
Connected connectFirst(std::vector<Endpoint> endpoints);

}  // namespace vexmoor::net
