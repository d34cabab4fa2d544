#pragma once

#include "net/Socket.h"

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace vexmoor::net {

// One IPv4 or IPv6 socket address with its port, as the system's socket
// calls take it. Empty (size 0) where there is none.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t size = 0;

    int family() const { return address.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
    std::uint16_t port() const;
};

// The address without its port, as the user knows it: "127.0.0.1", "::1".
// A dual-stack listener sees an IPv4 partner as ::ffff:a.b.c.d; that is
// shown in plain dotted form, a.b.c.d. Empty for an empty endpoint.
std::string addressText(const Endpoint& endpoint);

// The other end of a connected socket; empty when there is none.
Endpoint peerOf(const Socket& socket);
// The address a socket is bound to; empty when it cannot be had.
Endpoint localOf(const Socket& socket);

}  // namespace vexmoor::net
