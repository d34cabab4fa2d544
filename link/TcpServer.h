#pragma once

#include "link/Connection.h"
#include "link/Wakeup.h"
#include "net/Socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vexmoor::link {

// A listening server with one partner at a time: a second connection is
// accepted and closed at once with nothing written to it.
class TcpServer {
public:
    // The whole life of one partner, run on the partner's own thread. When
    // it returns (or throws) the server closes the connection.
    using Serve = std::function<void(Connection&)>;

    TcpServer(std::uint16_t port, Serve serve);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and starts accepting; the system's reason on failure (no port,
    // or no descriptor left). No change when already active.
    std::optional<std::string> activate();
    // Stops listening, interrupts the partner and waits for its thread,
    // whose serve has returned by the time this returns.
    void deactivate();
    bool active() const { return active_; }
    std::uint16_t port() const { return boundPort_; }

    // Holds back the next connection for as long as the token (or a copy)
    // lives: it waits in the kernel's queue, not accepted. A partner's
    // effects waiting on another thread hold one each, so a partner who
    // connects and leaves in a loop cannot heap them up faster than they
    // run. Any thread, while the server lives.
    std::shared_ptr<void> holdAccepting();

private:
    // The tokens out, and a bell rung when the last goes; shared with the
    // tokens, which may outlive an activation.
    struct Holds {
        std::atomic<int> count{0};
        Wakeup released;
    };


    std::optional<std::string> bindListener();
    void acceptLoop();
    bool awaitHoldsReleased();  // false when stopped first
    void runPartner(std::shared_ptr<Connection> connection);

    const std::uint16_t port_;
    const Serve serve_;
    net::Socket listener_;
    std::unique_ptr<Wakeup> stop_;  // made by activate(), which reports its failure
    std::shared_ptr<Holds> holds_;  // made by activate() too
    std::thread acceptThread_;
    std::atomic<bool> active_{false};
    std::atomic<std::uint16_t> boundPort_{0};

    std::mutex partnerMutex_;
    std::shared_ptr<Connection> partner_;  // while its thread serves it
    std::thread partnerThread_;            // accept thread, or deactivate() once it has ended
};

}  // namespace vexmoor::link
