#pragma once

#include "wan/Router.h"

#include <chrono>
#include <memory>

namespace vexmoor::wan {

struct MiniupnpcLibrary;

// UPnP IGD through libminiupnpc, opened at run time. The router is found
// by SSDP at the first question (waiting at most `discovery`) and kept
// until it stops answering; then it is looked for again. Pinholes go to
// the router found by IPv6 SSDP, so that they are asked for from the very
// address they open: a router in secure mode opens a pinhole only to the
// computer that asks.
class UpnpRouter : public Router {
public:
    explicit UpnpRouter(std::chrono::milliseconds discovery = std::chrono::milliseconds(2000));
    ~UpnpRouter() override;
    UpnpRouter(const UpnpRouter&) = delete;
    UpnpRouter& operator=(const UpnpRouter&) = delete;

    std::optional<std::string> publicAddress() override;
    MapResult map(const PortRequest& request) override;
    void unmap(std::uint16_t internalPort, std::uint16_t externalPort) override;
    PinholeResult openPinhole(const std::string& address, std::uint16_t port, std::chrono::seconds lease) override;
    bool renewPinhole(int id, std::chrono::seconds lease) override;
    void closePinhole(int id) override;

private:
    struct Gateway;
    bool find(std::unique_ptr<Gateway>& gateway, bool ipv6);
    bool find() { return find(gateway_, false); }
    void forget(std::unique_ptr<Gateway>& gateway);

    std::chrono::milliseconds discovery_;
    const MiniupnpcLibrary* library_ = nullptr;
    std::unique_ptr<Gateway> gateway_;   // found over IPv4: mappings
    std::unique_ptr<Gateway> firewall_;  // found over IPv6: pinholes
};

}  // namespace vexmoor::wan
