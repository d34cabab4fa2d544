#pragma once

#include "game/MatchController.h"
#include "link/LinkEvents.h"
#include "net/Socket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vexmoor::link::test {

using net::Socket;

using Millis = std::chrono::milliseconds;
inline constexpr Millis kDeadline{5000};  // generous; tests wait on conditions

// The link lives on the test's thread, on its Qt event loop: this turns
// that loop while the test waits. Needs a QCoreApplication (TestMain.cpp).
class TestLoop {
public:
    // Processes events until `done` holds or time runs out.
    bool runUntil(const std::function<bool()>& done, Millis limit = kDeadline);
    // Processes events for `span`: to see that nothing more happens.
    void runFor(Millis span);
    // Frees what was handed to deleteLater() (links, streams) now, rather
    // than at some later turn or never.
    static void freeDeleted();
};

// Turns the event loop once without waiting, when called on its thread;
// does nothing on another thread.
void turnEventLoop();

// Records every call as one short text: "status:Listening",
// "status:ConnectedTo 10.0.0.1", "status:Connecting 127.0.0.1", "listen:1",
// "beep", "problem:CannotConnect Connection refused",
// "problem:CannotConnect typed:BadPort" (what was typed was not tried),
// "problem:CannotListen 1200 Address already in use", "newGame", "line:5",
// "chat:1", "ask:<offered>", "meet:<typed>". linkChanged(), linkUp() and
// linkDown() are not recorded: they only tell the owner what the other
// calls already said. With a match
// attached, lines and new games reach it. A FeedbackRecorder on `calls`
// puts the sounds and flashes in between.
class FakeWindow : public LinkEvents {
public:
    void setStatus(game::Status status, const std::string& address) override;
    void setServerListening(bool checked) override { record(checked ? "listen:1" : "listen:0"); }
    void joinedLinkEnded() override { record("beep"); }
    void showProblem(const Problem& problem) override;
    void hostedPartnerArrived() override;
    void applyLine(const std::string& text) override;
    std::optional<std::string> askAddress(const std::string& last) override;
    bool meetElsewhere(const std::string& typed) override
    {
        if (!meetsElsewhere)
            return false;
        record("meet:" + typed);
        return true;
    }
    void setSideChatActive(bool active) override { record(active ? "chat:1" : "chat:0"); }
    void linkUp(LinkSide, const std::string&) override {}
    void linkDown(LinkSide, const LinkEnd&) override {}
    void linkChanged() override {}

    bool saw(const std::string& call) const;
    int count(const std::string& call) const;
    // The calls from index `from` on.
    std::vector<std::string> since(std::size_t from) const;

    std::vector<std::string> calls;
    std::optional<std::string> answer = "127.0.0.1";
    // Whether typed text is taken as another way to meet ("meet:<typed>").
    bool meetsElsewhere = false;
    game::MatchController* match = nullptr;
    // When set, the partner's lines go here alone, neither recorded nor
    // applied: a flood's hundreds of thousands would fill the record.
    std::function<void(const std::string&)> takeLine;
    // Called with each call once it is recorded, from inside it: what the
    // window might do in its handler.
    std::function<void(const std::string&)> onCall;

private:
    void record(std::string call);
};

// A plain socket playing the partner, to show the bytes on the wire. Its
// waits turn the event loop, so the link on this thread goes on meanwhile.
class PeerSocket {
public:
    explicit PeerSocket(Socket socket) : socket_(std::move(socket)) {}
    // A blocking connect: loopback completes it in the kernel, without
    // waiting for anyone to accept.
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
    // Closes with SO_LINGER 0, so the other end sees a reset, not an end.
    void reset();

private:
    Socket socket_;
};

// A plain listening socket on 127.0.0.1 playing the host.
class PeerListener {
public:
    PeerListener();
    std::uint16_t port() const { return port_; }
    // Turns the event loop while it waits.
    std::optional<PeerSocket> accept(Millis limit = kDeadline);

private:
    Socket socket_;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that never answers a connect: its listener's queue is
// full and nobody accepts, so the kernel drops every further SYN, as a
// computer that is off does.
class SilentPort {
public:
    SilentPort();
    std::uint16_t port() const { return port_; }

private:
    Socket listener_;
    std::vector<Socket> fillers_;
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
    const char* error;  // the reason the link fails with
};
inline void PrintTo(const WireFault& fault, std::ostream* os) { *os << fault.name; }
std::vector<WireFault> wireFaults();
// Sends the fault's bytes and, where it says so, closes mid-line.
void inflict(PeerSocket& peer, const WireFault& fault);

}  // namespace vexmoor::link::test
