#pragma once

#include "net/Socket.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vexmoor::link {

class Wakeup;

inline constexpr const char* kConnectionClosedGracefully = "Connection Closed Gracefully.";

// One connected TCP socket with its input buffer. Reading, writing and the
// buffer belong to the one thread that pumps the connection; interrupt(),
// openBothWays() and endedHere() may be called from any thread. Failures throw LinkError.
class Connection {
public:
    static constexpr int kNoLimit = -1;

    explicit Connection(net::Socket socket);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The text and CR LF in one write.
    void writeLine(const std::string& text);
    // Waits at most `timeoutMs` (kNoLimit: as long as it takes) for input,
    // for `wake` or for interrupt(), and moves what arrived into the input
    // buffer. A peer's close is noted, not an error.
    void waitForInput(int timeoutMs, Wakeup* wake = nullptr);
    // Waits, reading nothing, until `wake` is raised or interrupt() runs.
    // The latter needs `wake` given to wakeOnInterrupt() first.
    void waitForWakeup(Wakeup& wake);
    // interrupt() raises `wake` too, for a thread that sleeps without the
    // socket; nullptr stops that.
    void wakeOnInterrupt(std::shared_ptr<Wakeup> wake);
    bool inputBufferEmpty() const { return input_.empty(); }
    // Blocks until a whole line is buffered; only interrupt() ends it early.
    std::string readLine();

    // Worth another pump iteration: not ended here, and either the peer
    // has not closed or buffered input is left to read. Pumping thread only.
    bool moreToPump() const;
    // Neither closed by the peer nor ended here: a line written now can
    // still arrive.
    bool openBothWays() const { return !peerClosed_ && !interrupted_; }
    // interrupt() has run: an error from now on is our own teardown's.
    bool endedHere() const { return interrupted_; }
    // Shuts the socket down both ways: a blocked wait, read or write returns
    // at once and the peer sees the end. The descriptor stays open until the
    // owner destroys the connection.
    void interrupt();

    // The peer's address as text; IPv4 partners of a dual-stack socket in
    // plain dotted form.
    std::string peerAddress() const;

private:
    enum class Received { Data, Nothing, Closed };
    Received receiveSome(bool block);

    net::Socket socket_;
    std::string input_;
    std::atomic<bool> peerClosed_{false};
    std::atomic<bool> interrupted_{false};
    std::mutex wakeMutex_;
    std::shared_ptr<Wakeup> interruptWake_;
};

}  // namespace vexmoor::link
