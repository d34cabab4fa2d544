#pragma once

namespace vexmoor::connection {

// How long a peer may stay silent before its connection counts as gone.
// The kernel asks an idle peer whether it is still there (TCP keepalive) and
// gives up on data the peer never acknowledges (TCP_USER_TIMEOUT); either
// way the connection then fails with ETIMEDOUT (or the unreachable host the
// network reported meanwhile), which the stream tells as peerVanished.
//
// A peer that answers keeps the connection for as long as it answers, idle
// or not. One that stops is known gone within `boundSeconds` when nothing
// was waiting to be acknowledged, and within twice that when something was
// written after it fell silent: the time-out for unacknowledged data counts
// from the write.
struct SilentPeerLimits {
    int boundSeconds;
    int idleSeconds;      // TCP_KEEPIDLE: quiet this long, the first probe
    int intervalSeconds;  // TCP_KEEPINTVL: between unanswered probes
    int probes;           // TCP_KEEPCNT: unanswered probes that end it
    unsigned userTimeoutMs;  // TCP_USER_TIMEOUT: unacknowledged data, and
                             // with keepalive the same bound for probes
};

// The program's bound: a vanished partner is noticed within 24 s, 48 s at
// most with a move written into the silence.
inline constexpr int kSilentPeerBoundSeconds = 24;

// The limits that keep to `boundSeconds` (at least 3).
SilentPeerLimits silentPeerLimits(int boundSeconds);

// The limits every stream uses: kSilentPeerBoundSeconds, unless the
// environment variable VEXMOOR_TEST_SILENT_PEER_SECONDS names another bound
// (3 or more). That variable is for tests, which would otherwise wait half
// a minute for each vanished peer; it is read once, on first use.
const SilentPeerLimits& streamSilentPeerLimits();

// Sets the limits on a TCP socket. Failures are ignored: the connection
// works without them, as it did before they were set.
void watchForSilence(int fd, const SilentPeerLimits& limits);

}  // namespace vexmoor::connection
