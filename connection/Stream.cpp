#include "connection/Stream.h"

#include <QPointer>

#include <cerrno>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "connection/SilentPeer.h"
#include "net/Endpoint.h"

namespace vexmoor::connection {

namespace {

// How the kernel ends an established connection whose peer stopped
// answering: keepalive probes or data unacknowledged past the bound give
// ETIMEDOUT, or the soft error an ICMP message left meanwhile.
bool peerFellSilent(int systemError)
{
    switch (systemError) {
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

}  // namespace

Stream::Stream(QObject* parent) : ByteStream(parent)
{
    connect(&readable_, &QSocketNotifier::activated, this, &Stream::onReadable);
    connect(&writable_, &QSocketNotifier::activated, this, &Stream::onWritable);
}

Stream::Stream(net::Socket connected, const net::Endpoint& peer, QObject* parent) : Stream(parent)
{
    attach(std::move(connected), peer, false);
}

Stream::~Stream()
{
    close();
}

Stream::State Stream::state() const
{
    if (!socket_.valid())
        return State::Unconnected;
    return connecting_ ? State::Connecting : State::Connected;
}

std::string Stream::peerName() const
{
    return net::addressText(peer_);
}

qint64 Stream::bytesUnacknowledged() const
{
    return socket_.valid() ? unacknowledgedNow() : leftUnacked_;
}

// What the kernel holds that the peer has not acknowledged (SIOCOUTQ
// counts sent and unsent alike), and what waits here; all of it when the
// kernel cannot say.
qint64 Stream::unacknowledgedNow() const
{
    int inKernel = 0;
    if (connecting_ || ::ioctl(socket_.fd(), SIOCOUTQ, &inKernel) != 0)
        return written_;
    return qMin(written_, qint64(inKernel) + outgoing_.size());
}

int Stream::connectTo(const net::Endpoint& peer)
{
    close();
    net::Socket socket(::socket(peer.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return errno;
    // EINTR too: the connect goes on in the background either way.
    if (::connect(socket.fd(), peer.get(), peer.size) != 0 && errno != EINPROGRESS && errno != EINTR)
        return errno;
    attach(std::move(socket), peer, true);
    return 0;
}

void Stream::attach(net::Socket socket, const net::Endpoint& peer, bool connecting)
{
    socket_ = std::move(socket);
    peer_ = peer;
    connecting_ = connecting;
    written_ = 0;
    leftUnacked_ = 0;
    // A line goes out the moment it is written, not when the last is acked.
    const int on = 1;
    ::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A peer that stops answering is noticed within a bound, idle or not.
    watchForSilence(socket_.fd(), streamSilentPeerLimits());
    readable_.setSocket(socket_.fd());
    writable_.setSocket(socket_.fd());
    // Writable is how a connect in progress reports its outcome.
    readable_.setEnabled(!connecting && !paused_);
    writable_.setEnabled(connecting);
}

void Stream::write(QByteArrayView bytes)
{
    if (!socket_.valid() || bytes.isEmpty())
        return;
    const bool idle = outgoing_.isEmpty() && !connecting_;
    outgoing_.append(bytes);
    written_ += bytes.size();
    if (idle)
        sendQueued();  // a failure is told from the event loop
    else
        writable_.setEnabled(true);
}

void Stream::pauseReading(bool paused)
{
    paused_ = paused;
    if (socket_.valid() && !connecting_)
        readable_.setEnabled(!paused);
}

void Stream::close()
{
    if (socket_.valid())
        leftUnacked_ = unacknowledgedNow();
    // The notifiers let go of the descriptor before it is closed, so they
    // never watch a number the system may already have given to another.
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    readable_.setSocket(-1);
    writable_.setSocket(-1);
    socket_.close();
    connecting_ = false;
    outgoing_.clear();
}

void Stream::onReadable()
{
    char buffer[kReadChunk];
    qsizetype got = 0;
    bool ended = false;
    int error = 0;
    while (got < kReadChunk) {
        const ssize_t n = ::recv(socket_.fd(), buffer + got, size_t(kReadChunk - got), 0);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n == 0)
            ended = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            error = errno;
        break;
    }
    // What came before the end is handed on first; a handler may close or
    // delete this stream.
    QPointer<Stream> alive(this);
    if (got > 0)
        emit received(QByteArray(buffer, got));
    if (alive && socket_.valid() && (ended || error))
        end(error);
}

void Stream::onWritable()
{
    if (connecting_) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket_.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error != 0) {
            close();
            emit errorOccurred(connectError(error), systemReason(error));
            return;
        }
        connecting_ = false;
        readable_.setEnabled(!paused_);
        writable_.setEnabled(!outgoing_.isEmpty());
        QPointer<Stream> alive(this);
        emit connected();
        if (!alive || !socket_.valid())
            return;
    }
    if (const int error = sendQueued())
        end(error);
}

// Sends what the kernel takes now and watches for room for the rest. A
// failure is returned as its errno value, with the bytes left queued, so
// write() can leave it for the writable notifier to report.
int Stream::sendQueued()
{
    int error = 0;
    while (!outgoing_.isEmpty()) {
        const ssize_t n = ::send(socket_.fd(), outgoing_.constData(), size_t(outgoing_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            outgoing_.remove(0, n);  // moves the start; no copy
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            error = errno;
        break;
    }
    writable_.setEnabled(!outgoing_.isEmpty());
    return error;
}

// An open connection has ended: by the peer (0, a reset, a broken pipe), by
// its silence, or by a failure of the network.
void Stream::end(int systemError)
{
    close();
    if (systemError == 0)
        emit peerClosed(QString());
    else if (systemError == ECONNRESET || systemError == EPIPE)
        emit peerClosed(systemReason(systemError));
    else if (peerFellSilent(systemError))
        emit peerVanished(systemReason(systemError));
    else
        emit errorOccurred(SocketError::Network, systemReason(systemError));
}

}  // namespace vexmoor::connection
