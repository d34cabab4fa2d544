#pragma once

#include "link/Connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor::link {

// The game client: a blocking connect without a timeout of its own. A name
// is looked up for IPv4 alone, as the game has always done; an IPv6
// address, which only a person who means IPv6 types, is connected to as it is.
// connect(), release() and the owner's lifetime belong to one thread (the
// UI thread); disconnect() and connected() may be called from any thread
// while a connection exists.
class TcpClient {
public:
    // The system's reason on failure.
    std::optional<std::string> connect(const std::string& host, std::uint16_t port);
    bool connected() const { return connection_ && connection_->openBothWays(); }
    // Wakes whoever pumps the connection; the descriptor stays until release().
    void disconnect();
    // Closes the descriptor. Only once nothing pumps the connection any more.
    void release() { connection_.reset(); }
    Connection* connection() const { return connection_.get(); }

private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace vexmoor::link
