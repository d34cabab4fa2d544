/*
 * Translates errno values into the error numbers and the wording that users see.
 */
#include "connection/SocketError.h"
#include "net/SystemError.h"

#include <cerrno>

namespace vexmoor::connection {

SocketError connectError(int systemError)
{
    switch (systemError) {
    case ECONNREFUSED:
        return SocketError::ConnectionRefused;
    case ECONNRESET:
    case EPIPE:
        return SocketError::RemoteHostClosed;
    case EACCES:
    case EPERM:
        return SocketError::SocketAccess;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return SocketError::SocketResource;
    // A connect that timed out is reported as Network (7), not as SocketTimeout (5), the same as
    // an unreachable host or network. Dialer passes ETIMEDOUT here when an address uses up its
    // share of time.
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case EADDRINUSE:
    case EADDRNOTAVAIL:
        return SocketError::Network;
    default:
        return SocketError::Unknown;
    }
}

QString systemReason(int systemError)
{
    return QString::fromLocal8Bit(net::systemErrorText(systemError).c_str());
}

}  // namespace vexmoor::connection
