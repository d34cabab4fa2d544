/*
 * Turns a host and port into endpoints and makes blocking connections to them. numericAddresses()
 * and lookUp() share ask(), and differ in the flag they pass: AI_NUMERICHOST keeps the first from
 * querying any name service. A list of endpoints goes to connectFirst(), which walks it through
 * Attempts and returns the first socket that connects.
 */
#include "net/Lookup.h"
#include "net/SystemError.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>

namespace vexmoor::net {

namespace {

// getaddrinfo's answer as endpoints; `rc` its return code.
Addresses collect(int rc, const addrinfo* found)
{
    Addresses result;
    if (rc != 0) {
        // EAI_SYSTEM means the real reason is in errno, so nothing that could change errno may
        // come between getaddrinfo() and this line.
        result.error = rc == EAI_SYSTEM ? systemErrorText(errno) : ::gai_strerror(rc);
        return result;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // Only families Endpoint can read are kept, and the length check keeps the copy below
        // inside its storage.
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endpoint e;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.size = a->ai_addrlen;
        result.endpoints.push_back(e);
    }
    if (result.endpoints.empty())
        result.error = hostNotFoundText();
    return result;
}

Addresses ask(const std::string& host, std::uint16_t port, Family family, int flags)
{
    addrinfo hints{};
    hints.ai_family = family == Family::IPv4 ? AF_INET : AF_UNSPEC;
    // Without a socket type getaddrinfo() may list an address once per type, and connectFirst()
    // would then try it several times.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // The entries are copied out here, so the list can be freed before returning.
    Addresses result = collect(rc, found);
    if (found)
        ::freeaddrinfo(found);
    return result;
}

// A connect interrupted by a signal goes on in the background; wait for
// its outcome instead of starting a second one.
int finishConnect(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            return errno;
    }
    // A writable socket only means the attempt is over; SO_ERROR tells how it ended, with 0 for
    // connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

}  // namespace

std::optional<Addresses> numericAddresses(const std::string& host, std::uint16_t port, Family family)
{
    Addresses result = ask(host, port, family, AI_NUMERICHOST);
    // A name is not the only way here: an IPv6 address asked for with Family::IPv4 gives nullopt
    // too, and the error text is dropped.
    if (result.endpoints.empty())
        return std::nullopt;
    return result;
}

Addresses lookUp(const std::string& host, std::uint16_t port, Family family)
{
    return ask(host, port, family, AI_IDN);
}

std::string hostNotFoundText()
{
    return ::gai_strerror(EAI_NONAME);
}

Connected connectFirst(std::vector<Endpoint> endpoints)
{
    Attempts attempts(std::move(endpoints));
    int lastError = ECONNREFUSED;  // an empty list: nobody there
    while (const Endpoint* a = attempts.next()) {
        // Each address gets a new socket of its own family; one that failed is closed as its round
        // of the loop ends.
        Socket s(::socket(a->family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!s.valid()) {
            lastError = errno;
            continue;
        }
        int error = ::connect(s.fd(), a->get(), a->size) == 0 ? 0 : errno;
        if (error == EINTR)
            error = finishConnect(s.fd());
        if (error == 0)
            return {std::move(s), 0};
        lastError = error;
    }
    return {Socket(), lastError};
}

}  // namespace vexmoor::net
