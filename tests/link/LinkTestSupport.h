#pragma once

#include "game/MatchController.h"
#include "link/LinkWindow.h"
#include "link/UiQueue.h"
#include "net/Socket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vexmoor::link::test {

using net::Socket;

using Millis = std::chrono::milliseconds;
inline constexpr Millis kDeadline{5000};  // generous; tests wait on conditions

// A UiQueue that the test thread drains, so window calls happen there.
class TestQueue : public UiQueue {
public:
    void post(std::function<void()> work) override;
    // Runs queued work on this thread until `done` holds or time runs out.
    bool runUntil(const std::function<bool()>& done, Millis limit = kDeadline);
    // Runs one item if there is one within `limit`.
    bool runOne(Millis limit = kDeadline);
    std::size_t pending();
    // Waits, running nothing, until `n` items are queued.
    bool waitUntilPending(std::size_t n, Millis limit = kDeadline);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
};

// Records every call as one short text: "status:Listening",
// "status:ConnectedTo 10.0.0.1", "listen:1", "beep",
// "problem:CannotConnect Connection refused", "problem:CannotListen 1200 Address already in use",
// "newGame", "line:5", "chat:1", "ask:<offered>". With a match attached,
// lines and new games reach it. A FeedbackRecorder on `calls` puts the
// sounds and flashes in between.
class FakeWindow : public LinkWindow {
public:
    void setStatus(game::Status status, const std::string& address) override;
    void setListenChecked(bool checked) override { record(checked ? "listen:1" : "listen:0"); }
    void systemBeep() override { record("beep"); }
    void showProblem(const Problem& problem) override;
    void newGame() override;
    void applyLine(const std::string& text) override;
    std::optional<std::string> askAddress(const std::string& last) override;
    void setSideChatActive(bool active) override { record(active ? "chat:1" : "chat:0"); }

    bool saw(const std::string& call) const;
    int count(const std::string& call) const;
    // The calls from index `from` on.
    std::vector<std::string> since(std::size_t from) const;

    std::vector<std::string> calls;
    std::optional<std::string> answer = "127.0.0.1";
    game::MatchController* match = nullptr;

private:
    void record(std::string call) { calls.push_back(std::move(call)); }
};

// A plain socket playing the partner, to show the bytes on the wire.
class PeerSocket {
public:
    explicit PeerSocket(Socket socket) : socket_(std::move(socket)) {}
    static PeerSocket connectTo(std::uint16_t port, const char* host = "127.0.0.1");

    void send(const std::string& bytes);
    // Up to `n` bytes, waiting at most `limit` for them.
    std::string receive(std::size_t n, Millis limit = kDeadline);
    // The other end has closed (end of stream or reset) within `limit`.
    bool sawClose(Millis limit = kDeadline);
    int fd() const { return socket_.fd(); }
    Socket release() { return std::move(socket_); }
    void close() { socket_.close(); }
    void shutdownWrite();  // a half close: we still read

private:
    Socket socket_;
};

// A plain listening socket on 127.0.0.1 playing the host.
class PeerListener {
public:
    PeerListener();
    std::uint16_t port() const { return port_; }
    std::optional<PeerSocket> accept(Millis limit = kDeadline);

private:
    Socket socket_;
    std::uint16_t port_ = 0;
};

// Two ends of one loopback TCP connection.
std::pair<Socket, PeerSocket> loopbackPair();
// A port on 127.0.0.1 where nothing listens.
std::uint16_t closedPort();

// A partner's line that breaks the link: the same faults on either side.
struct WireFault {
    const char* name;
    std::string bytes;
    bool halfClose;     // then the partner closes its sending side
    const char* error;  // the text the read fails with
};
inline void PrintTo(const WireFault& fault, std::ostream* os) { *os << fault.name; }
std::vector<WireFault> wireFaults();
// Sends the fault's bytes and, where it says so, closes mid-line.
void inflict(PeerSocket& peer, const WireFault& fault);

}  // namespace vexmoor::link::test
