#include "wan/InternetReach.h"
#include "wan/NatPmpRouter.h"
#include "wan/UpnpRouter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace vexmoor::wan {

namespace {

// Whether this computer has an IPv4 default route, i.e. a router at all.
// Without one there is nobody to ask, and libminiupnpc would tell stderr
// of every search datagram the kernel refused.
bool hasDefaultRoute()
{
    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway;
        if (fields >> interface >> destination >> gateway && destination == "00000000")
            return true;
    }
    return false;
}

// The router at home, whichever protocol it speaks: NAT-PMP is asked
// first (one datagram, and it tells the outside address), UPnP IGD when
// NAT-PMP is silent. The one that answered is kept while it answers.
class HomeRouter : public Router {
public:
    std::optional<std::string> publicAddress() override
    {
        if (!hasDefaultRoute()) {
            current_ = nullptr;
            return std::nullopt;
        }
        Router* silent = nullptr;
        if (current_) {
            if (auto address = current_->publicAddress())
                return address;
            silent = std::exchange(current_, nullptr);
        }
        for (Router* router : {static_cast<Router*>(&natPmp_), static_cast<Router*>(&upnp_)}) {
            if (router == silent)
                continue;  // just asked
            if (auto address = router->publicAddress()) {
                current_ = router;
                return address;
            }
        }
        return std::nullopt;
    }

    MapResult map(const PortRequest& request) override
    {
        if (!current_ && !publicAddress())
            return {};
        return current_->map(request);
    }

    void unmap(std::uint16_t internalPort, std::uint16_t externalPort) override
    {
        if (current_)
            current_->unmap(internalPort, externalPort);
    }

    // Only UPnP IGD knows pinholes, whichever protocol maps the IPv4 ports.
    PinholeResult openPinhole(const std::string& address, std::uint16_t port, std::chrono::seconds lease) override
    {
        return upnp_.openPinhole(address, port, lease);
    }
    bool renewPinhole(int id, std::chrono::seconds lease) override { return upnp_.renewPinhole(id, lease); }
    void closePinhole(int id) override { upnp_.closePinhole(id); }

private:
    NatPmpRouter natPmp_;
    UpnpRouter upnp_;
    Router* current_ = nullptr;
};

}  // namespace

std::unique_ptr<Router> makeHomeRouter()
{
    return std::make_unique<HomeRouter>();
}

}  // namespace vexmoor::wan
