#pragma once

#include "net/Endpoint.h"
#include "net/Socket.h"

#include <cstdint>

namespace vexmoor::net {

// Whether calls on a socket wait: the link's threads block on theirs, the
// side chat's sockets sit under notifiers on the UI thread.
enum class Mode { Blocking, NonBlocking };

// A listening socket and the port it got; or an invalid socket, the errno
// value and the call that failed ("socket", "bind", "listen").
struct Listening {
    Socket socket;
    std::uint16_t port = 0;
    int error = 0;
    const char* step = nullptr;
};

// Every address, IPv6 and IPv4 (IPv4 clients as mapped addresses), or IPv4
// alone where the system has no IPv6. A port left in TIME_WAIT by the
// previous run is taken again at once.
Listening listenOnAll(std::uint16_t port, int backlog, Mode mode);
// One numeric address alone (an IPv6 one without IPv4 clients).
Listening listenOn(const Endpoint& where, int backlog, Mode mode);

// A client taken from a listening socket; an invalid socket and the errno
// value when none could be taken.
struct Accepted {
    Socket socket;
    Endpoint peer;
    int error = 0;
};
Accepted acceptClient(const Socket& listener, Mode mode);

// What a failed accept asks of the listener.
enum class AcceptFailure {
    TryAgain,     // interrupted, or the client left while queued: take the next
    NoneWaiting,  // a non-blocking listener with nobody queued: wait for one
    BackOff,      // out of descriptors or memory: see kAcceptBackOffMs
};
AcceptFailure acceptFailure(int error);

// While the process is out of descriptors the client waits in the kernel's
// queue and the listener stays readable; one that asked again at once would
// keep a core busy until a descriptor came free. Long enough that waiting
// costs nothing, short enough that a client is taken soon after.
inline constexpr int kAcceptBackOffMs = 100;

}  // namespace vexmoor::net
