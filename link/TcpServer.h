#pragma once

#include "link/Connection.h"
#include "link/Socket.h"
#include "link/Wakeup.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vexmoor::link {

// What a server runs for its partner, on the partner's own thread.
class ConnectionHandler {
public:
    virtual ~ConnectionHandler() = default;
    virtual void onConnect(Connection& connection) = 0;
    // Called again and again while connection.connected().
    virtual void onExecute(Connection& connection) = 0;
    virtual void onDisconnect(Connection& connection) = 0;
};

// A listening server with one partner at a time: a second connection is
// accepted and closed at once with nothing written to it.
class TcpServer {
public:
    TcpServer(std::uint16_t port, ConnectionHandler& handler);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and starts accepting; the system's reason on failure. No change
    // when already active.
    std::optional<std::string> activate();
    // Stops listening, interrupts the partner and waits for its thread,
    // whose onDisconnect has run by the time this returns.
    void deactivate();
    bool active() const { return active_; }
    std::uint16_t port() const { return boundPort_; }

private:
    std::optional<std::string> bindListener();
    void acceptLoop();
    void serve(std::shared_ptr<Connection> connection);

    const std::uint16_t port_;
    ConnectionHandler& handler_;
    Socket listener_;
    Wakeup stop_;
    std::thread acceptThread_;
    std::atomic<bool> active_{false};
    std::atomic<std::uint16_t> boundPort_{0};

    std::mutex partnerMutex_;
    std::shared_ptr<Connection> partner_;  // while its thread serves it
    std::thread partnerThread_;            // accept thread, or deactivate() once it has ended
};

}  // namespace vexmoor::link
