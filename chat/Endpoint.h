#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace vexmoor::chat {

// One IPv4 or IPv6 socket address with its port, as the system's socket
// calls take it.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t size = 0;

    int family() const { return address.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

// What a host stands for: its addresses in the order the system prefers
// them, or, when there are none, the system's words for why.
struct Addresses {
    std::vector<Endpoint> endpoints;
    QString error;
};

// A numeric IPv4 or IPv6 address, answered at once without asking any name
// service; nothing when `host` is a name.
std::optional<Addresses> numericAddresses(const std::string& host, quint16 port);

// A name or an address. A name may wait for the network's name service, for
// seconds: never call this on the UI thread.
Addresses lookUpAddresses(const std::string& host, quint16 port);

// The address without its port: "127.0.0.1", "::1", "::ffff:10.0.0.1".
QString addressText(const Endpoint& endpoint);

}  // namespace vexmoor::chat
