/*
 * Turns a host and port into a connected socket, blocking the caller meanwhile, and keeps it as
 * the Connection that a network thread pumps.
 */
#include "link/TcpClient.h"
#include "net/Lookup.h"
#include "net/SystemError.h"

namespace vexmoor::link {

std::optional<std::string> TcpClient::connect(const std::string& host, std::uint16_t port)
{
    std::optional<net::Addresses> numeric = net::numericAddresses(host, port);
    net::Addresses found = numeric && numeric->endpoints.front().family() == AF_INET6
                               ? std::move(*numeric)
                               : net::lookUp(host, port, net::Family::IPv4);
    if (found.endpoints.empty())
        return found.error;
    net::Connected connected = net::connectFirst(std::move(found.endpoints));
    if (!connected.socket.valid())
        return net::systemErrorText(connected.error);
    // Reached only on success; a failed attempt leaves connection_ as it was.
    connection_ = std::make_unique<Connection>(std::move(connected.socket));
    return std::nullopt;
}

void TcpClient::disconnect()
{
    if (connection_)
        connection_->interrupt();
}

}  // namespace vexmoor::link
