#include "link/TcpServer.h"
#include "link/LinkError.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace vexmoor::link {

TcpServer::TcpServer(std::uint16_t port, Serve serve)
    : port_(port), serve_(std::move(serve))
{
}

TcpServer::~TcpServer()
{
    deactivate();
}

namespace {

Socket listeningSocket(int family)
{
    Socket s(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid())
        return s;
    const int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET6) {
        const int off = 0;  // IPv4 partners too, as mapped addresses
        ::setsockopt(s.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    return s;
}

int bindAny(const Socket& s, int family, std::uint16_t port)
{
    if (family == AF_INET6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(port);
        return ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    return ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
}

std::uint16_t localPort(const Socket& s)
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

}  // namespace

std::optional<std::string> TcpServer::bindListener()
{
    Socket s = listeningSocket(AF_INET6);
    // Without IPv6 on this system, IPv4 alone.
    if (!s.valid() || bindAny(s, AF_INET6, port_) != 0) {
        const int v6Error = s.valid() ? errno : EAFNOSUPPORT;
        if (s.valid() && v6Error != EAFNOSUPPORT && v6Error != EADDRNOTAVAIL)
            return systemErrorText(v6Error);
        s = listeningSocket(AF_INET);
        if (!s.valid() || bindAny(s, AF_INET, port_) != 0)
            return systemErrorText(errno);
    }
    if (::listen(s.fd(), SOMAXCONN) != 0)
        return systemErrorText(errno);
    boundPort_ = localPort(s);
    listener_ = std::move(s);
    return std::nullopt;
}

std::optional<std::string> TcpServer::activate()
{
    if (active_)
        return std::nullopt;
    if (!stop_) {
        // Made here rather than with the server, so that a full descriptor
        // table is a reason not to listen, told to the user, and not an
        // error thrown out of the window's constructor.
        try {
            stop_ = std::make_unique<Wakeup>();
        } catch (const LinkError& error) {
            return error.what();
        }
    }
    if (auto error = bindListener())
        return error;
    stop_->drain();
    active_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return std::nullopt;
}

void TcpServer::deactivate()
{
    if (acceptThread_.joinable()) {
        stop_->notify();
        acceptThread_.join();
    }
    listener_.close();
    {
        std::lock_guard lock(partnerMutex_);
        if (partner_)
            partner_->interrupt();
    }
    if (partnerThread_.joinable())
        partnerThread_.join();
    active_ = false;
}

void TcpServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listener_.fd(), POLLIN, 0}, {stop_->fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        Socket accepted(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!accepted.valid()) {
            // Out of descriptors: the pending connection stays readable, so
            // back off instead of spinning.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                ::poll(&fds[1], 1, 100);
            continue;
        }
        bool busy;
        {
            std::lock_guard lock(partnerMutex_);
            busy = partner_ && partner_->openBothWays();
        }
        if (busy)
            continue;  // one partner at a time: closed with nothing written
        // A partner that has gone may still be finishing its disconnect;
        // that ends without waiting for anyone.
        if (partnerThread_.joinable())
            partnerThread_.join();
        auto connection = std::make_shared<Connection>(std::move(accepted));
        {
            std::lock_guard lock(partnerMutex_);
            partner_ = connection;
        }
        partnerThread_ = std::thread([this, connection] { runPartner(connection); });
    }
}

void TcpServer::runPartner(std::shared_ptr<Connection> connection)
{
    try {
        serve_(*connection);
    } catch (const std::exception&) {
        // The session reports its own errors; whatever escapes it still
        // ends only this connection.
    }
    connection->interrupt();
    std::lock_guard lock(partnerMutex_);
    partner_.reset();
}

}  // namespace vexmoor::link
