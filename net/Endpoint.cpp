/*
 * Reads the port and printable address out of a stored socket address, and asks the system for
 * either end of a socket. The family decides how the raw storage is read, so an empty endpoint,
 * whose family is 0, gives port 0 and empty text.
 */
#include "net/Endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace vexmoor::net {

std::uint16_t Endpoint::port() const
{
    if (family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

std::string addressText(const Endpoint& endpoint)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (endpoint.family() == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(endpoint.address).sin_addr, text, sizeof text);
    } else if (endpoint.family() == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(endpoint.address).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

namespace {

template <typename Ask>
Endpoint ask(const Socket& socket, Ask name)
{
    Endpoint endpoint;
    endpoint.size = sizeof endpoint.address;
    if (name(socket.fd(), reinterpret_cast<sockaddr*>(&endpoint.address), &endpoint.size) != 0)
        return {};
    // The call has replaced size, until then the room available, with the address's real length.
    return endpoint;
}

}  // namespace

Endpoint peerOf(const Socket& socket)
{
    return ask(socket, ::getpeername);
}

Endpoint localOf(const Socket& socket)
{
    return ask(socket, ::getsockname);
}

}  // namespace vexmoor::net
