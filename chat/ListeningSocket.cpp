#include "chat/ListeningSocket.h"

#include "chat/StreamSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vexmoor::chat {

namespace {

Endpoint anyAddress(int family, quint16 port)
{
    Endpoint any;
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(any.address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        any.size = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(any.address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_any;
        any.size = sizeof v6;
    }
    return any;
}

// Long enough that waiting for a descriptor costs nothing, short enough that
// a client is taken soon after one comes free.
constexpr int kOutOfDescriptorsWaitMs = 100;
constexpr int kBacklog = 50;

}  // namespace

ListeningSocket::ListeningSocket(QObject* parent) : QObject(parent)
{
    backOff_.setSingleShot(true);
    backOff_.setInterval(kOutOfDescriptorsWaitMs);
    connect(&backOff_, &QTimer::timeout, this, [this] { notifier_.setEnabled(isListening()); });
    connect(&notifier_, &QSocketNotifier::activated, this, &ListeningSocket::acceptPending);
}

ListeningSocket::~ListeningSocket()
{
    close();
}

bool ListeningSocket::listen(const QString& address, quint16 port)
{
    close();
    error_.clear();
    if (!address.isEmpty()) {
        const std::optional<Addresses> numeric = numericAddresses(address.toStdString(), port);
        if (!numeric) {
            error_ = QStringLiteral("%1: not a numeric address").arg(address);
            return false;
        }
        return bindAndListen(numeric->endpoints.front(), false);
    }
    if (bindAndListen(anyAddress(AF_INET6, port), true))
        return true;
    // No IPv6 on this machine: all IPv4 addresses then.
    return errno == EAFNOSUPPORT && bindAndListen(anyAddress(AF_INET, port), false);
}

bool ListeningSocket::bindAndListen(const Endpoint& where, bool dualStack)
{
    listener_ = link::Socket(::socket(where.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener_.valid())
        return fail("socket");
    const int fd = listener_.fd();
    const int yes = 1, no = 0;
    // A port left in TIME_WAIT by the previous run is taken again at once.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (where.family() == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &no : &yes, sizeof no);
    if (::bind(fd, where.get(), where.size) != 0)
        return fail("bind");
    if (::listen(fd, kBacklog) != 0)
        return fail("listen");
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(bound).sin_port
                                             : reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    notifier_.setSocket(fd);
    notifier_.setEnabled(true);
    return true;
}

void ListeningSocket::close()
{
    backOff_.stop();
    // The notifier lets go of the descriptor before it is closed, since the system may give the
    // same number to the next one opened.
    notifier_.setEnabled(false);
    notifier_.setSocket(-1);
    listener_.close();
    port_ = 0;
}

void ListeningSocket::acceptPending()
{
    while (listener_.valid()) {
        Endpoint peer;
        peer.size = sizeof peer.address;
        const int client = ::accept4(listener_.fd(), reinterpret_cast<sockaddr*>(&peer.address), &peer.size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;  // a client that left while queued: take the next
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the client waits in the
                // queue, and so do we, without asking again and again.
                notifier_.setEnabled(false);
                backOff_.start();
            }
            return;
        }
        emit accepted(new StreamSocket(link::Socket(client), peer, this));
    }
}

// Keeps errno for the caller.
bool ListeningSocket::fail(const char* step)
{
    const int error = errno;
    error_ = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
    close();
    errno = error;
    return false;
}

}  // namespace vexmoor::chat
