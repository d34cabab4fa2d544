#include "wan/NatPmpRouter.h"

#include "wan/NatPmpLibrary.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>

namespace vexmoor::wan {

namespace {

using Clock = std::chrono::steady_clock;

enum class Answer {
    Received,
    NoOutsideAddress,  // the router answered "network failure": it has no way out itself
    Refused,           // the router answered with another refusal
    Silent,            // no NAT-PMP router answered in time
};

// One question and its answer, on a socket of its own.
class Exchange {
public:
    explicit Exchange(const NatPmpLibrary& library) : library_(library)
    {
        open_ = library_.initnatpmp(&handle_, 0, 0) >= 0;
    }
    ~Exchange()
    {
        if (open_)
            library_.closenatpmp(&handle_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    natpmp_t* handle() { return open_ ? &handle_ : nullptr; }

    // Waits for the answer to the question just sent, resending as
    // libnatpmp schedules it, until `deadline`.
    Answer await(natpmpresp_t& response, Clock::time_point deadline)
    {
        for (;;) {
            const int read = library_.readnatpmpresponseorretry(&handle_, &response);
            if (read >= 0)
                return Answer::Received;
            switch (read) {
            case NATPMP_TRYAGAIN:
            case NATPMP_ERR_WRONGPACKETSOURCE:  // a datagram from elsewhere is passed over
            case NATPMP_ERR_RECVFROM:
                break;
            case NATPMP_ERR_NETWORKFAILURE:
                return Answer::NoOutsideAddress;
            case NATPMP_ERR_NOTAUTHORIZED:
            case NATPMP_ERR_OUTOFRESOURCES:
            case NATPMP_ERR_UNDEFINEDERROR:
                return Answer::Refused;
            default:  // nothing listens, or a router of another protocol version
                return Answer::Silent;
            }
            const auto now = Clock::now();
            if (now >= deadline)
                return Answer::Silent;
            timeval retry{};
            if (library_.getnatpmprequesttimeout(&handle_, &retry) < 0)
                return Answer::Silent;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
            const auto untilRetry = std::chrono::seconds(retry.tv_sec) + std::chrono::microseconds(retry.tv_usec);
            const auto wait = std::max(std::chrono::microseconds(0), std::min(left, untilRetry));
            // poll, not select: the socket's number may lie beyond what an
            // fd_set holds in a program with many descriptors open.
            pollfd readable{handle_.s, POLLIN, 0};
            poll(&readable, 1, static_cast<int>((wait.count() + 999) / 1000));
        }
    }

private:
    const NatPmpLibrary& library_;
    natpmp_t handle_{};
    bool open_ = false;
};

const NatPmpLibrary* library()
{
    std::string why;
    return NatPmpLibrary::get(why);
}

}  // namespace

NatPmpRouter::NatPmpRouter(std::chrono::milliseconds patience) : patience_(patience) {}

std::optional<std::string> NatPmpRouter::publicAddress()
{
    const NatPmpLibrary* functions = library();
    if (!functions)
        return std::nullopt;
    Exchange exchange(*functions);
    if (!exchange.handle() || functions->sendpublicaddressrequest(exchange.handle()) < 0)
        return std::nullopt;
    natpmpresp_t response{};
    switch (exchange.await(response, Clock::now() + patience_)) {
    case Answer::Received:
        break;
    case Answer::NoOutsideAddress:
        // A router that answers but has no outside address of its own is
        // not the way in: shown as the unspecified address.
        return std::string("0.0.0.0");
    case Answer::Refused:
    case Answer::Silent:
        return std::nullopt;
    }
    if (response.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &response.pnu.publicaddress.addr, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

MapResult NatPmpRouter::map(const PortRequest& request)
{
    const NatPmpLibrary* functions = library();
    if (!functions)
        return {};
    Exchange exchange(*functions);
    const auto lifetime = static_cast<std::uint32_t>(std::max<long long>(request.lease.count(), 1));
    if (!exchange.handle()
        || functions->sendnewportmappingrequest(exchange.handle(), NATPMP_PROTOCOL_TCP, request.internalPort,
                                                request.anyPort ? 0 : request.externalPort, lifetime)
               < 0)
        return {};
    natpmpresp_t response{};
    switch (exchange.await(response, Clock::now() + patience_)) {
    case Answer::Received:
        break;
    case Answer::NoOutsideAddress:
    case Answer::Refused:
        return {MapResult::Outcome::Refused};
    case Answer::Silent:
        return {};
    }
    const auto& granted = response.pnu.newportmapping;
    if (response.type != NATPMP_RESPTYPE_TCPPORTMAPPING || granted.privateport != request.internalPort
        || granted.mappedpublicport == 0 || granted.lifetime == 0)
        return {MapResult::Outcome::Refused};
    // NAT-PMP never answers a conflict: the router grants another port
    // itself. Unless any port will do, that grant is given back, so that the
    // reach can try its own ports (where a mapping of an earlier run may be).
    if (granted.mappedpublicport != request.externalPort && !request.anyPort) {
        unmap(request.internalPort, granted.mappedpublicport);
        return {MapResult::Outcome::Conflict};
    }
    return {MapResult::Outcome::Granted, granted.mappedpublicport, std::chrono::seconds(granted.lifetime)};
}

void NatPmpRouter::unmap(std::uint16_t internalPort, std::uint16_t)
{
    const NatPmpLibrary* functions = library();
    if (!functions)
        return;
    Exchange exchange(*functions);
    // Lifetime 0 and outside port 0 remove this computer's mapping of the port.
    if (!exchange.handle()
        || functions->sendnewportmappingrequest(exchange.handle(), NATPMP_PROTOCOL_TCP, internalPort, 0, 0) < 0)
        return;
    natpmpresp_t response{};
    exchange.await(response, Clock::now() + patience_);
}

}  // namespace vexmoor::wan
