/*
 * Turns a host and port into socket addresses through getaddrinfo, and an address back into text.
 * Both lookups share lookUp() and differ only in the flag they pass: one accepts nothing but
 * numeric addresses, the other may ask the name service. collect() copies the answer into
 * endpoints of its own, so the system's list can be freed at once.
 */
#include "chat/Endpoint.h"

#include "link/LinkError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace vexmoor::chat {

namespace {

// getaddrinfo's answer as endpoints; `rc` its return code.
Addresses collect(int rc, const addrinfo* found)
{
    Addresses result;
    if (rc != 0) {
        // EAI_SYSTEM means that the reason is in errno, so this has to run before another system
        // call changes it.
        result.error = QString::fromLocal8Bit(
            rc == EAI_SYSTEM ? link::systemErrorText(errno).c_str() : ::gai_strerror(rc));
        return result;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endpoint e;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.size = a->ai_addrlen;
        result.endpoints.push_back(e);
    }
    // Also reached when the loop skipped every entry, so a result without endpoints still carries
    // a reason.
    if (result.endpoints.empty())
        result.error = QString::fromLocal8Bit(::gai_strerror(EAI_NONAME));
    return result;
}

Addresses lookUp(const std::string& host, quint16 port, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, each address would be listed once for every type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    Addresses result = collect(rc, found);
    if (found)
        ::freeaddrinfo(found);
    return result;
}

}  // namespace

std::optional<Addresses> numericAddresses(const std::string& host, quint16 port)
{
    Addresses result = lookUp(host, port, AI_NUMERICHOST);
    if (result.endpoints.empty())
        return std::nullopt;
    return result;
}

Addresses lookUpAddresses(const std::string& host, quint16 port)
{
    // A name in another script is looked up in its ASCII form, as the name
    // service knows it.
    return lookUp(host, port, AI_IDN);
}

QString addressText(const Endpoint& endpoint)
{
    // Large enough for either family, and zeroed, so another family gives an empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (endpoint.family() == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(endpoint.address).sin_addr, text, sizeof text);
    else if (endpoint.family() == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(endpoint.address).sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

}  // namespace vexmoor::chat
