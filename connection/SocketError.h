#pragma once

#include <QString>

namespace vexmoor::connection {

// Why a connection failed. The numbers are those of Qt's
// QAbstractSocket::SocketError, which the listener's error box shows
// ("Asynchronous socket error 7"); peers and users know them by these.
enum class SocketError {
    Unknown = -1,
    ConnectionRefused = 0,
    RemoteHostClosed = 1,
    HostNotFound = 2,
    SocketAccess = 3,
    SocketResource = 4,
    SocketTimeout = 5,
    Network = 7,
};

// What a failed socket() or connect() means, by its errno value.
SocketError connectError(int systemError);

// The system's words for an errno value, as the chat panel shows them.
QString systemReason(int systemError);

}  // namespace vexmoor::connection
