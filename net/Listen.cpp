/*
 * Opens listening TCP sockets and takes clients from them, handing failures back as errno values
 * in the result. listenOnAll() and listenOn() both go through bindAndListen(), differing in the
 * address and in whether an IPv6 socket takes IPv4 clients too. An error from acceptClient() can
 * be given to acceptFailure(), which says whether to retry, wait or pause.
 */
#include "net/Listen.h"

#include <cerrno>
#include <netinet/in.h>

namespace vexmoor::net {

namespace {

Endpoint anyAddress(int family, std::uint16_t port)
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

// What socket() and accept4() take besides the type.
int flags(Mode mode)
{
    return SOCK_CLOEXEC | (mode == Mode::NonBlocking ? SOCK_NONBLOCK : 0);
}

// Must run straight after the failing call, before anything else can change errno. In
// bindAndListen() the socket's destructor closes it only after this has copied the value.
Listening failed(const char* step)
{
    Listening result;
    result.error = errno;
    result.step = step;
    return result;
}

Listening bindAndListen(const Endpoint& where, bool dualStack, int backlog, Mode mode)
{
    Socket s(::socket(where.family(), SOCK_STREAM | flags(mode), 0));
    if (!s.valid())
        return failed("socket");
    const int yes = 1, no = 0;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Set either way, because the system's default is configurable, and before bind(), after which
    // it can no longer be changed.
    if (where.family() == AF_INET6)
        ::setsockopt(s.fd(), IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &no : &yes, sizeof no);
    if (::bind(s.fd(), where.get(), where.size) != 0)
        return failed("bind");
    if (::listen(s.fd(), backlog) != 0)
        return failed("listen");
    // With port 0 the system picks a free one, so the real number is read back from the bound
    // socket.
    const std::uint16_t port = localOf(s).port();
    return {std::move(s), port, 0, nullptr};
}

}  // namespace

Listening listenOnAll(std::uint16_t port, int backlog, Mode mode)
{
    Listening dual = bindAndListen(anyAddress(AF_INET6, port), true, backlog, mode);
    // No IPv6 on this system (or none configured): IPv4 alone.
    if (dual.socket.valid() || (dual.error != EAFNOSUPPORT && dual.error != EADDRNOTAVAIL))
        return dual;
    // Reached only for the two errors above; a port already in use, for example, is reported from
    // the first try. If this fails too, its error is the one returned.
    return bindAndListen(anyAddress(AF_INET, port), false, backlog, mode);
}

Listening listenOn(const Endpoint& where, int backlog, Mode mode)
{
    return bindAndListen(where, false, backlog, mode);
}

Accepted acceptClient(const Socket& listener, Mode mode)
{
    Accepted accepted;
    accepted.peer.size = sizeof accepted.peer.address;
    accepted.socket = Socket(::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&accepted.peer.address),
                                       &accepted.peer.size, flags(mode)));
    if (!accepted.socket.valid()) {
        accepted.error = errno;
        // The size was filled in before the call, so a failure has to reset it for the peer to
        // count as empty.
        accepted.peer = {};
    }
    return accepted;
}

AcceptFailure acceptFailure(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
        return AcceptFailure::TryAgain;
    // On Linux both names have the same value, and a repeated case label would not compile.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return AcceptFailure::NoneWaiting;
    default:
        return AcceptFailure::BackOff;
    }
}

}  // namespace vexmoor::net
