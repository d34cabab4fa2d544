#include "connection/SilentPeer.h"

#include <algorithm>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vexmoor::connection {

namespace {

constexpr int kLeast = 3;

int boundFromEnvironment()
{
    const char* text = std::getenv("VEXMOOR_TEST_SILENT_PEER_SECONDS");
    if (!text || !*text)
        return kSilentPeerBoundSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < kLeast || seconds > 24 * 3600)
        return kSilentPeerBoundSeconds;
    return int(seconds);
}

}  // namespace

SilentPeerLimits silentPeerLimits(int boundSeconds)
{
    const int bound = std::max(boundSeconds, kLeast);
    // Quiet for half the bound, then a probe every sixth of it: three go
    // unanswered by the bound. With TCP_USER_TIMEOUT set the kernel ends
    // a probed connection once it has heard nothing for that long, so the
    // user time-out is the bound itself.
    const int idle = std::max(bound / 2, 1);
    const int interval = std::max((bound - idle) / 3, 1);
    return {bound, idle, interval, 3, unsigned(bound) * 1000u};
}

const SilentPeerLimits& streamSilentPeerLimits()
{
    static const SilentPeerLimits limits = silentPeerLimits(boundFromEnvironment());
    return limits;
}

void watchForSilence(int fd, const SilentPeerLimits& limits)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &limits.idleSeconds, sizeof limits.idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &limits.intervalSeconds, sizeof limits.intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &limits.probes, sizeof limits.probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limits.userTimeoutMs, sizeof limits.userTimeoutMs);
}

}  // namespace vexmoor::connection
