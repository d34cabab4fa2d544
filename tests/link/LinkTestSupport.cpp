/*
 * Gives the link tests a work queue they drain by hand, a window that writes down its calls, and
 * plain blocking sockets that play the other computer. Work posted from any thread waits in the
 * queue until the test thread runs it, so window calls made through it land on that thread in
 * posting order. The window turns each call into text and passes new games and lines to a match if
 * one is attached. The socket helpers work on raw bytes over IPv4, bound each wait for input by a
 * time limit, and throw when setting up or sending fails.
 */
#include "LinkTestSupport.h"
#include "link/Connection.h"
#include "link/LineReader.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace vexmoor::link::test {

using namespace std::chrono_literals;

void TestQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Wakes all waiters because they wait for different things: runOne for one item,
    // waitUntilPending for n. A single wake-up could go to a waiter whose condition does not hold
    // yet.
    posted_.notify_all();
}

bool TestQueue::runOne(Millis limit)
{
    std::function<void()> work;
    {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, limit, [this] { return !work_.empty(); }))
            return false;
        work = std::move(work_.front());
        work_.pop_front();
    }
    // Runs with the mutex released, since the work may itself call post or pending, which would
    // deadlock on a lock still held here.
    work();
    return true;
}

// Checks `done` before the clock, so a condition that already holds succeeds even with a zero
// limit. `done` is called without the lock and may use pending().
bool TestQueue::runUntil(const std::function<bool()>& done, Millis limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return false;
        // Waits in slices of at most 50 ms, so a condition that changes without anything being
        // posted is still noticed. An empty slice is no failure; the loop just checks again.
        runOne(std::min<Millis>(left, 50ms));
    }
    return true;
}

bool TestQueue::waitUntilPending(std::size_t n, Millis limit)
{
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, limit, [&] { return work_.size() >= n; });
}

std::size_t TestQueue::pending()
{
    std::lock_guard lock(mutex_);
    return work_.size();
}

void FakeWindow::setStatus(game::Status status, const std::string& address)
{
    const char* name = "?";
    switch (status) {
    case game::Status::Listening: name = "Listening"; break;
    case game::Status::ListenFailed: name = "ListenFailed"; break;
    case game::Status::ConnectedTo: name = "ConnectedTo"; break;
    case game::Status::InternalError: name = "InternalError"; break;
    }
    record("status:" + std::string(name) + (address.empty() ? "" : " " + address));
}

void FakeWindow::showProblem(const Problem& problem)
{
    switch (problem.kind) {
    case Problem::Kind::CannotConnect: record("problem:CannotConnect " + problem.reason); break;
    case Problem::Kind::CannotListen:
        record("problem:CannotListen " + std::to_string(problem.port) + " " + problem.reason);
        break;
    case Problem::Kind::HostingError: record("problem:HostingError " + problem.reason); break;
    }
}

void FakeWindow::newGame()
{
    // Recorded before the match is told, so whatever the match causes to be recorded comes after
    // this entry.
    record("newGame");
    if (match)
        match->startNewGame();
}

void FakeWindow::applyLine(const std::string& text)
{
    record("line:" + text);
    if (match)
        match->applyPartnerLine(text);
}

std::optional<std::string> FakeWindow::askAddress(const std::string& last)
{
    record("ask:" + last);
    return answer;
}

bool FakeWindow::saw(const std::string& call) const
{
    return count(call) > 0;
}

int FakeWindow::count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::vector<std::string> FakeWindow::since(std::size_t from) const
{
    // Clamps the start: with 3 calls and `from` 5 the range begins at the end and the result is
    // empty.
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end()};
}

namespace {

sockaddr_in loopback(std::uint16_t port, const char* host = "127.0.0.1")
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

bool readable(int fd, Millis limit)
{
    pollfd p{fd, POLLIN, 0};
    // Also true on end of stream or a socket error, which poll reports as events too; the recv
    // that follows then returns at once with 0 or less.
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace

PeerSocket PeerSocket::connectTo(std::uint16_t port, const char* host)
{
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = loopback(port, host);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("test connect failed");
    return PeerSocket(std::move(s));
}

void PeerSocket::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error, and so throw below,
        // where SIGPIPE would by default kill the test process. The loop is there because send may
        // take only part of the bytes.
        const ssize_t n = ::send(socket_.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("test send failed");
        sent += static_cast<std::size_t>(n);
    }
}

void PeerSocket::shutdownWrite()
{
    ::shutdown(socket_.fd(), SHUT_WR);
}

std::string PeerSocket::receive(std::size_t n, Millis limit)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < n) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !readable(socket_.fd(), left))
            break;
        char buffer[4096];
        // Asks for no more than is still missing, so later bytes stay in the socket for the next
        // call: with n 12 and 3 received, at most 9 are read. On timeout or close the caller gets
        // the shorter text, not an exception.
        const ssize_t r = ::recv(socket_.fd(), buffer, std::min(sizeof buffer, n - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
}

bool PeerSocket::sawClose(Millis limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !readable(socket_.fd(), left))
            return false;
        char buffer[4096];
        // Data still arriving is read and dropped; 0 means end of stream and a negative result an
        // error such as a reset. The deadline is fixed before the loop, so a steady flow of data
        // cannot extend it.
        if (::recv(socket_.fd(), buffer, sizeof buffer, 0) <= 0)
            return true;
    }
}

PeerListener::PeerListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    const sockaddr_in a = loopback(0);
    if (::bind(socket_.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0
        || ::listen(socket_.fd(), 4) != 0)
        throw std::runtime_error("test listen failed");
    // Binding to port 0 let the system pick a free port, so the number has to be read back, and
    // converted from network byte order.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
}

std::optional<PeerSocket> PeerListener::accept(Millis limit)
{
    if (!readable(socket_.fd(), limit))
        return std::nullopt;
    return PeerSocket(Socket(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC)));
}

std::pair<Socket, PeerSocket> loopbackPair()
{
    PeerListener listener;
    // Connecting before accepting works on one thread, because the kernel completes the handshake
    // for a listening socket and queues the connection until accept takes it.
    PeerSocket near = PeerSocket::connectTo(listener.port());
    auto far = listener.accept();
    if (!far)
        throw std::runtime_error("test accept failed");
    return {near.release(), std::move(*far)};
}

std::uint16_t closedPort()
{
    PeerListener listener;
    return listener.port();  // closed again when it goes
}

std::vector<WireFault> wireFaults()
{
    // The first line is one character over the limit though properly ended; the second is one
    // character with no line ending before the sending side closes.
    return {
        {"OverLongLine", std::string(kMaxLineLength + 1, '7') + "\r\n", false, kMaxLineLengthExceeded},
        {"CloseMidLine", "5", true, kConnectionClosedGracefully},
    };
}

void inflict(PeerSocket& peer, const WireFault& fault)
{
    peer.send(fault.bytes);
    // Only the sending side closes, so the test can still use sawClose to see the other end drop
    // the link.
    if (fault.halfClose)
        peer.shutdownWrite();
}

}  // namespace vexmoor::link::test
