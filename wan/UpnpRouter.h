#pragma once

#include "wan/Router.h"

#include <chrono>
#include <memory>

namespace vexmoor::wan {

struct MiniupnpcLibrary;

// UPnP IGD through libminiupnpc, opened at run time. The router is found
// by SSDP at the first question (waiting at most `discovery`) and kept
// until it stops answering; then it is looked for again.
class UpnpRouter : public Router {
public:
    explicit UpnpRouter(std::chrono::milliseconds discovery = std::chrono::milliseconds(2000));
    ~UpnpRouter() override;
    UpnpRouter(const UpnpRouter&) = delete;
    UpnpRouter& operator=(const UpnpRouter&) = delete;

    std::optional<std::string> publicAddress() override;
    MapResult map(const PortRequest& request) override;
    void unmap(std::uint16_t internalPort, std::uint16_t externalPort) override;

private:
    struct Gateway;
    bool find();
    void forget();

    std::chrono::milliseconds discovery_;
    const MiniupnpcLibrary* library_ = nullptr;
    std::unique_ptr<Gateway> gateway_;
};

}  // namespace vexmoor::wan
