#include "link/Connection.h"
#include "link/LineReader.h"
#include "link/LinkError.h"
#include "link/Wakeup.h"
#include "net/Endpoint.h"
#include "net/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace vexmoor::link {

namespace {

// Past this the Wait step stops reading, so a flooding peer fills its own
// send buffer instead of our memory. Above the line limit, so that an
// over-long line is still seen as one.
constexpr std::size_t kMaxBuffered = 4 * kMaxLineLength;
constexpr std::size_t kChunk = 4096;

}  // namespace

Connection::Connection(net::Socket socket) : socket_(std::move(socket))
{
    // A line goes out the moment it is written, not when the last is acked.
    const int on = 1;
    ::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void Connection::writeLine(const std::string& text)
{
    const std::string line = text + "\r\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(socket_.fd(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw LinkError(net::systemErrorText(errno));
        }
        sent += static_cast<std::size_t>(n);
    }
}

Connection::Received Connection::receiveSome(bool block)
{
    char chunk[kChunk];
    for (;;) {
        const ssize_t n = ::recv(socket_.fd(), chunk, sizeof chunk, block ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            input_.append(chunk, static_cast<std::size_t>(n));
            return Received::Data;
        }
        if (n == 0) {
            peerClosed_ = true;
            return Received::Closed;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Received::Nothing;
        throw LinkError(net::systemErrorText(errno));
    }
}

namespace {

// poll() that goes on after a signal, and gives up only when its time is up.
int pollFor(pollfd* fds, nfds_t count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = timeoutMs;
        if (timeoutMs != Connection::kNoLimit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int ready = ::poll(fds, count, wait);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

}  // namespace

void Connection::waitForInput(int timeoutMs, Wakeup* wake)
{
    if (peerClosed_ || interrupted_ || input_.size() >= kMaxBuffered)
        return;
    pollfd fds[2] = {{socket_.fd(), POLLIN, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
    if (pollFor(fds, wake ? 2 : 1, timeoutMs) < 0)
        throw LinkError(net::systemErrorText(errno));
    if (wake && fds[1].revents != 0)
        wake->drain();
    if (fds[0].revents == 0)
        return;
    // Take what is there now, without waiting for more.
    while (input_.size() < kMaxBuffered && receiveSome(false) == Received::Data) {
    }
}

void Connection::waitForWakeup(Wakeup& wake)
{
    // Not the socket: a peer that has reset or closed it would keep it
    // readable, and this wait would never sleep.
    if (interrupted_)
        return;
    pollfd fd{wake.fd(), POLLIN, 0};
    if (pollFor(&fd, 1, kNoLimit) < 0)
        throw LinkError(net::systemErrorText(errno));
    wake.drain();
}

void Connection::wakeOnInterrupt(std::shared_ptr<Wakeup> wake)
{
    std::lock_guard lock(wakeMutex_);
    interruptWake_ = std::move(wake);
}

std::string Connection::readLine()
{
    for (;;) {
        LineScan scan = scanLine(input_);
        if (scan.status == LineScan::Status::Line) {
            input_.erase(0, scan.consumed);
            return std::move(scan.text);
        }
        if (scan.status == LineScan::Status::TooLong)
            throw LinkError(kMaxLineLengthExceeded);
        if (peerClosed_ || interrupted_ || receiveSome(true) == Received::Closed) {
            input_.clear();  // the partial line is dropped
            throw LinkError(kConnectionClosedGracefully);
        }
    }
}

bool Connection::moreToPump() const
{
    return !interrupted_ && (!peerClosed_ || !input_.empty());
}

void Connection::interrupt()
{
    interrupted_ = true;
    ::shutdown(socket_.fd(), SHUT_RDWR);
    std::shared_ptr<Wakeup> wake;
    {
        std::lock_guard lock(wakeMutex_);
        wake = interruptWake_;
    }
    if (wake)
        wake->notify();
}

std::string Connection::peerAddress() const
{
    return net::addressText(net::peerOf(socket_));
}

}  // namespace vexmoor::link
