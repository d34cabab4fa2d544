#pragma once

#include "wan/Router.h"

#include <chrono>

namespace vexmoor::wan {

// NAT-PMP (RFC 6886) through libnatpmp, opened at run time; the router is
// the default gateway. Each question is asked anew with its own socket and
// waits at most `patience` for the answer (libnatpmp's own retries would
// go on for a minute).
class NatPmpRouter : public Router {
public:
    explicit NatPmpRouter(std::chrono::milliseconds patience = std::chrono::milliseconds(2000));

    std::optional<std::string> publicAddress() override;
    MapResult map(const PortRequest& request) override;
    void unmap(std::uint16_t internalPort, std::uint16_t externalPort) override;

private:
    std::chrono::milliseconds patience_;
};

}  // namespace vexmoor::wan
