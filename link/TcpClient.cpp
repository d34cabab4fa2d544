#include "link/TcpClient.h"
#include "link/LinkError.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace vexmoor::link {

namespace {

// A connect interrupted by a signal goes on in the background; wait for
// its outcome instead of starting a second one.
int finishConnect(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            return errno;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

}  // namespace

std::optional<std::string> TcpClient::connect(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return std::string(rc == EAI_SYSTEM ? systemErrorText(errno) : ::gai_strerror(rc));

    std::string lastError = systemErrorText(ECONNREFUSED);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!s.valid()) {
            lastError = systemErrorText(errno);
            continue;
        }
        int error = ::connect(s.fd(), a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINTR)
            error = finishConnect(s.fd());
        if (error != 0) {
            lastError = systemErrorText(error);
            continue;
        }
        ::freeaddrinfo(found);
        connection_ = std::make_unique<Connection>(std::move(s));
        return std::nullopt;
    }
    ::freeaddrinfo(found);
    return lastError;
}

void TcpClient::disconnect()
{
    if (connection_)
        connection_->interrupt();
}

}  // namespace vexmoor::link
