#include "chat/ListeningSocket.h"

#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexmoor::chat {

namespace {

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

bool ListeningSocket::listen(const QHostAddress& address, quint16 port)
{
    close();
    error_.clear();
    sockaddr_storage where{};
    socklen_t size = 0;
    const bool any = address == QHostAddress::Any || address == QHostAddress::AnyIPv6;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(where);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(where);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = any ? Q_IPV6ADDR{} : address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, &bytes, sizeof v6.sin6_addr);
        v6.sin6_scope_id = address.scopeId().toUInt();
        size = sizeof v6;
    }
    fd_ = ::socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 && errno == EAFNOSUPPORT && address == QHostAddress::Any) {
        // No IPv6 on this machine: all IPv4 addresses then.
        auto& v4 = reinterpret_cast<sockaddr_in&>(where);
        v4 = sockaddr_in{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        size = sizeof v4;
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (fd_ < 0)
        return fail("socket");
    const int yes = 1, no = 0;
    // A port left in TIME_WAIT by the previous run is taken again at once.
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (where.ss_family == AF_INET6)
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, address == QHostAddress::Any ? &no : &yes, sizeof no);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&where), size) != 0)
        return fail("bind");
    if (::listen(fd_, kBacklog) != 0)
        return fail("listen");
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(bound).sin_port
                                             : reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    notifier_.setSocket(fd_);
    notifier_.setEnabled(true);
    return true;
}

void ListeningSocket::close()
{
    backOff_.stop();
    notifier_.setEnabled(false);
    notifier_.setSocket(-1);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

void ListeningSocket::acceptPending()
{
    while (fd_ >= 0) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(client)) {
            ::close(client);
            delete socket;
            continue;
        }
        emit accepted(socket);
    }
}

bool ListeningSocket::fail(const char* step)
{
    error_ = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    close();
    return false;
}

}  // namespace vexmoor::chat
