#pragma once

// What a lab test program (run inside the lab's home namespace) calls of
// tests/support/router_lab.sh, which its script hands over in LAB_LIB.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace vexmoor::wan {

// Runs shell commands with the lab's functions at hand; their output.
inline std::string lab(const std::string& commands, int* status = nullptr)
{
    const std::string script = "source \"$LAB_LIB\" && " + commands;
    std::string quoted = "'";
    for (char c : script)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* pipe = popen(("bash -c " + quoted).c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int result = pipe ? pclose(pipe) : -1;
    if (status)
        *status = result;
    return output;
}

// Whether `predicate` holds within `limit`, asked five times a second.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

// A TCP socket listening on every address of `family` (AF_INET or
// AF_INET6) at `port`, as the game server's would; -1 when that fails.
inline int listenOn(int family, std::uint16_t port)
{
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = sizeof(sockaddr_in);
    if (family == AF_INET6) {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
    }
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(socket, 16) == 0)
        return socket;
    ::close(socket);
    return -1;
}

}  // namespace vexmoor::wan
