/*
 * Plays both neighbours of the link under test: the window it reports to and the partner at the
 * far end of a TCP connection. The link shares the test's thread, so waits here are cut into short
 * slices with turns of the Qt event loop between them; one long blocking wait would keep the link
 * from answering. FakeWindow turns calls into text that a test can compare, while the sockets,
 * listeners and ports give real loopback connections in known states. A connect, listen or send
 * that fails throws, whereas a wait that runs out is reported through the return value.
 */
#include "LinkTestSupport.h"
#include "link/Connection.h"
#include "net/LineReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace vexmoor::link::test {

using namespace std::chrono_literals;

namespace {

// How long one wait for a socket lasts before the event loop gets a turn.
constexpr Millis kSlice{2};

std::string addressFaultName(net::AddressFault fault)
{
    switch (fault) {
    case net::AddressFault::NoHost: return "NoHost";
    case net::AddressFault::BadPort: return "BadPort";
    case net::AddressFault::UnclosedBracket: return "UnclosedBracket";
    case net::AddressFault::StrayBracket: return "StrayBracket";
    case net::AddressFault::Blank: return "Blank";
    case net::AddressFault::TooLong: return "TooLong";
    case net::AddressFault::BadIPv4: return "BadIPv4";
    case net::AddressFault::NotGameCode: return "NotGameCode";
    }
    return "?";
}

// The instance is tested first, so without a QCoreApplication the answer is false and no null
// pointer is followed.
bool onEventLoopThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Never negative, because poll() takes a negative timeout as "wait forever". The cast drops
// fractions, so 0.7 ms left already counts as 0.
Millis leftUntil(std::chrono::steady_clock::time_point deadline)
{
    return std::max(0ms, std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()));
}

// Whether `fd` shows `events` within `limit`, the event loop turning
// between short waits on it.
bool waitFor(int fd, short events, Millis limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        turnEventLoop();
        pollfd p{fd, events, 0};
        // Taken before the poll and tested after it, so even a limit of 0 gets one turn of the
        // loop and one look at the socket. A limit of 5 ms polls for at most 2 ms at a time until
        // nothing is left.
        const Millis left = leftUntil(deadline);
        // poll() also reports hang-ups and errors nobody asked for, so a reset connection ends the
        // wait too and the recv() that follows finds out which it was. A result of 0 or -1 just
        // goes round again until the deadline.
        if (::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count())) > 0)
            return true;
        if (left == 0ms)
            return false;
    }
}

sockaddr_in loopback(std::uint16_t port, const char* host = "127.0.0.1")
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

// Asks the kernel for the port it chose, since listeners here are bound to port 0.
std::uint16_t boundPort(const Socket& socket)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

Socket listeningSocket(int backlog)
{
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the kernel pick a free port, so tests running side by side do not compete for
    // one number.
    const sockaddr_in a = loopback(0);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s.fd(), backlog) != 0)
        throw std::runtime_error("test listen failed");
    return s;
}

}  // namespace

void turnEventLoop()
{
    if (onEventLoopThread())
        QCoreApplication::processEvents();
}

bool TestLoop::runUntil(const std::function<bool()>& done, Millis limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0, and one that comes true during the last slice still counts.
    while (!done()) {
        const Millis left = leftUntil(deadline);
        if (left == 0ms)
            return false;
        // Sleeps until an event comes or the slice ends, so that waiting
        // costs no CPU of its own.
        QEventLoop wait;
        QTimer::singleShot(std::min(left, kSlice), &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}

void TestLoop::runFor(Millis span)
{
    QEventLoop wait;
    QTimer::singleShot(span, &wait, &QEventLoop::quit);
    wait.exec();
}

void TestLoop::freeDeleted()
{
    // Named explicitly because processEvents() leaves deferred deletions alone; a null receiver
    // means those of every object on this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FakeWindow::setStatus(game::Status status, const std::string& address)
{
    const char* name = "?";
    switch (status) {
    case game::Status::Listening: name = "Listening"; break;
    case game::Status::ListenFailed: name = "ListenFailed"; break;
    case game::Status::Connecting: name = "Connecting"; break;
    case game::Status::ConnectedTo: name = "ConnectedTo"; break;
    case game::Status::InternalError: name = "InternalError"; break;
    }
    record("status:" + std::string(name) + (address.empty() ? "" : " " + address));
}

void FakeWindow::showProblem(const Problem& problem)
{
    switch (problem.kind) {
    case Problem::Kind::CannotConnect:
        // A fault in the typed address is recorded by its name and takes the place of `reason`.
        record("problem:CannotConnect " + (problem.typed ? "typed:" + addressFaultName(*problem.typed) : problem.reason));
        break;
    case Problem::Kind::CannotListen:
        record("problem:CannotListen " + std::to_string(problem.port) + " " + problem.reason);
        break;
    case Problem::Kind::HostingError: record("problem:HostingError " + problem.reason); break;
    }
}

void FakeWindow::hostedPartnerArrived()
{
    // Recorded before the match acts, so whatever the match sets off is listed after its cause.
    record("newGame");
    if (match)
        match->startNewGame();
}

void FakeWindow::applyLine(const std::string& text)
{
    if (takeLine) {
        takeLine(text);
        return;
    }
    record("line:" + text);
    if (match)
        match->applyPartnerLine(text);
}

std::optional<std::string> FakeWindow::askAddress(const std::string& last)
{
    record("ask:" + last);
    return answer;
}

// The call is stored before onCall runs, so the handler already finds it in `calls`. The handler
// gets the local copy, not the stored element, because another record() from inside it may make
// the vector reallocate.
void FakeWindow::record(std::string call)
{
    calls.push_back(call);
    if (onCall)
        onCall(call);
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
    // An index past the end is cut to the size and gives an empty list instead of an invalid
    // range.
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end()};
}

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
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test process. The kernel may take only part of the bytes,
        // hence the loop.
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

void PeerSocket::reset()
{
    // Linger on with a time of 0 has to be set before the close, which then drops unsent data and
    // resets the connection.
    const linger hard{1, 0};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket_.close();
}

// One deadline covers all the pieces together. A timeout, an end of stream or an error returns
// what has come so far, so callers see a failure as a short string.
std::string PeerSocket::receive(std::size_t n, Millis limit)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < n) {
        if (!waitFor(socket_.fd(), POLLIN, leftUntil(deadline)))
            break;
        char buffer[4096];
        // Never reads beyond `n`, so later bytes stay in the socket for the next call. For 5000
        // bytes the first read asks for 4096 and, if it gets them, the second for 904.
        const ssize_t r = ::recv(socket_.fd(), buffer, std::min(sizeof buffer, n - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
}

// Bytes that arrive before the close are read and thrown away, since the end of the stream only
// shows behind them. Call receive() first if they matter.
bool PeerSocket::sawClose(Millis limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!waitFor(socket_.fd(), POLLIN, leftUntil(deadline)))
            return false;
        char buffer[4096];
        if (::recv(socket_.fd(), buffer, sizeof buffer, 0) <= 0)
            return true;
    }
}

// The port is read from the bound socket, so socket_ must stay declared before port_: members are
// initialised in declaration order.
PeerListener::PeerListener() : socket_(listeningSocket(4)), port_(boundPort(socket_)) {}

std::optional<PeerSocket> PeerListener::accept(Millis limit)
{
    // Waiting here first keeps the event loop turning; accept4() on this blocking socket would
    // hold up the thread.
    if (!waitFor(socket_.fd(), POLLIN, limit))
        return std::nullopt;
    return PeerSocket(Socket(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC)));
}

// On Linux a backlog of 0 still leaves room for one finished connection, which is why a filler is
// needed at all. The fillers are kept as members so that their sockets stay open as long as the
// port is in use.
SilentPort::SilentPort() : listener_(listeningSocket(0)), port_(boundPort(listener_))
{
    const sockaddr_in a = loopback(port_);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because the second connect gets no answer and would otherwise hang the
        // constructor.
        Socket filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(filler.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
        fillers_.push_back(std::move(filler));
    }
    // The first filler's handshake fills the queue; the second's, and every
    // later one, is dropped.
    pollfd p{fillers_.front().fd(), POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(kDeadline.count())) != 1)
        throw std::runtime_error("test filler did not connect");
}

std::pair<Socket, PeerSocket> loopbackPair()
{
    PeerListener listener;
    // Connecting before accepting works on one thread because the kernel finishes the handshake in
    // the listener's queue. The listener goes away on return without touching the accepted
    // connection.
    PeerSocket near = PeerSocket::connectTo(listener.port());
    auto far = listener.accept();
    if (!far)
        throw std::runtime_error("test accept failed");
    return {near.release(), std::move(*far)};
}

std::uint16_t closedPort()
{
    return boundPort(listeningSocket(1));  // closed again at once
}

std::vector<WireFault> wireFaults()
{
    // The first fault is one character over kMaxLineLength with a proper line ending, so only its
    // length is wrong. The second has no line ending, so the half close cuts the line short.
    return {
        {"OverLongLine", std::string(net::kMaxLineLength + 1, '7') + "\r\n", false, net::kMaxLineLengthExceeded},
        {"CloseMidLine", "5", true, kConnectionClosedGracefully},
    };
}

void inflict(PeerSocket& peer, const WireFault& fault)
{
    peer.send(fault.bytes);
    if (fault.halfClose)
        peer.shutdownWrite();
}

}  // namespace vexmoor::link::test
