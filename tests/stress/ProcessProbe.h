#pragma once

// What the process holds right now, read from /proc/self: open
// descriptors, threads, memory, and the CPU time it has used.

#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <utility>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>

namespace vexmoor::stress {

// Entries of a folder, less the descriptor that reading it takes. When
// that descriptor cannot be had, the table is full: the limit is returned.
inline int entries(const char* folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return std::numeric_limits<int>::max();
    int n = 0;
    for (; it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

inline int openDescriptors() { return entries("/proc/self/fd"); }
inline int threadCount() { return entries("/proc/self/task"); }

// A field of /proc/self/status in kB, such as "VmHWM" (peak resident) or
// "VmRSS" (resident now).
inline long statusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

inline std::chrono::milliseconds cpuTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::milliseconds(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// A socket's address as "a.b.c.d:port", IPv4-mapped IPv6 written as IPv4.
inline std::string endpoint(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
        ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
    else
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v6.sin6_port));
}

// The two ends of a connected socket, or empty strings.
inline std::pair<std::string, std::string> ends(int fd)
{
    sockaddr_storage local{}, remote{};
    socklen_t a = sizeof local, b = sizeof remote;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &b) != 0)
        return {};
    return {endpoint(local), endpoint(remote)};
}

// The descriptor in this process at the other end of the loopback TCP
// connection `fd`, or -1. Lets a test reach a socket the link owns.
inline int facingSocket(int fd)
{
    const auto [mine, theirs] = ends(fd);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int other = std::stoi(entry.path().filename().string());
        if (other != fd && !mine.empty() && ends(other) == std::pair{theirs, mine})
            return other;
    }
    return -1;
}

// Whether some thread of this process sits in a send() on `fd` right now,
// as the kernel reports it in /proc/self/task/*/syscall ("44 0x7 ...").
inline bool threadBlockedInSend(int fd)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(task.path() / "syscall");
        long number = -1;
        std::string first;
        if (!(in >> number >> first))
            continue;
        if (number == SYS_sendto && std::stol(first, nullptr, 16) == fd)
            return true;
    }
    return false;
}

// Bytes written on the loopback connection from `sender` to `receiver` that
// the receiver has not read: those still in the sender's queue and those
// waiting in the receiver's. Unchanged only while no write goes on.
inline long bytesOnTheWay(int sender, int receiver)
{
    int queued = 0, waiting = 0;
    if (::ioctl(sender, SIOCOUTQ, &queued) != 0 || ::ioctl(receiver, FIONREAD, &waiting) != 0)
        return -1;
    return long{queued} + waiting;
}

// How long `work` took on the wall clock.
template <typename Work>
std::chrono::milliseconds timed(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace vexmoor::stress
