#include "wan/UpnpRouter.h"

#include "wan/MiniupnpcLibrary.h"

#include <miniupnpc/upnperrors.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vexmoor::wan {

namespace {

// UPnP IGD's answers that the port cannot be had as asked.
constexpr int conflictInMappingEntry = 718;
constexpr int onlyPermanentLeasesSupported = 725;
// Longer descriptions are cut: some routers refuse them or cut them
// themselves, and a mapping is recognised by its description.
constexpr std::size_t longestDescription = 64;

}  // namespace

struct UpnpRouter::Gateway {
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = {};

    const char* control() const { return urls.controlURL; }
    const char* service() const { return data.first.servicetype; }
    // Null for an IGD without the IPv6 firewall service (version 1), whose
    // URL libminiupnpc still builds from nothing.
    const char* firewallControl() const { return data.IPv6FC.servicetype[0] ? urls.controlURL_6FC : nullptr; }
    const char* firewallService() const { return data.IPv6FC.servicetype; }
};

UpnpRouter::UpnpRouter(std::chrono::milliseconds discovery) : discovery_(discovery) {}

UpnpRouter::~UpnpRouter()
{
    forget(gateway_);
    forget(firewall_);
}

bool UpnpRouter::find(std::unique_ptr<Gateway>& slot, bool ipv6)
{
    if (slot)
        return true;
    // Opened at the first search, on the reach's thread: the program's
    // start loads nothing of it.
    if (!library_) {
        std::string why;
        library_ = MiniupnpcLibrary::get(why);
    }
    if (!library_)
        return false;
    // upnpDiscover asks for four kinds of device in turn, each for the
    // delay given, until one answers: a quarter each keeps the whole search
    // within `discovery` when nothing answers.
    int error = 0;
    const int delay = std::max(1, static_cast<int>(discovery_.count() / 4));
    UPNPDev* devices = library_->upnpDiscover(delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, ipv6 ? 1 : 0, 2, &error);
    if (!devices)
        return false;
    auto gateway = std::make_unique<Gateway>();
    const int found = library_->UPNP_GetValidIGD(devices, &gateway->urls, &gateway->data, gateway->lanAddress,
                                                 sizeof gateway->lanAddress);
    library_->freeUPNPDevlist(devices);
    // 1: a connected IGD; 2: one that says it is not connected, whose
    // outside address then tells why.
    if ((found != 1 && found != 2) || !gateway->urls.controlURL || !gateway->lanAddress[0]) {
        library_->FreeUPNPUrls(&gateway->urls);
        return false;
    }
    slot = std::move(gateway);
    return true;
}

void UpnpRouter::forget(std::unique_ptr<Gateway>& gateway)
{
    if (gateway)
        library_->FreeUPNPUrls(&gateway->urls);
    gateway.reset();
}

std::optional<std::string> UpnpRouter::publicAddress()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!find())
            return std::nullopt;
        char address[64] = {};
        const int result = library_->UPNP_GetExternalIPAddress(gateway_->control(), gateway_->service(), address);
        if (result == UPNPCOMMAND_SUCCESS)
            return std::string(address[0] ? address : "0.0.0.0");
        if (result > 0)  // the router answered that it has none
            return std::string("0.0.0.0");
        // Gone, or restarted on another port: look for it once more.
        forget(gateway_);
    }
    return std::nullopt;
}

MapResult UpnpRouter::map(const PortRequest& request)
{
    if (!find())
        return {};
    const std::string external = std::to_string(request.externalPort);
    const std::string internal = std::to_string(request.internalPort);
    const std::string description = request.description.substr(0, longestDescription);
    const char* service = gateway_->service();

    const std::string asked = std::to_string(request.lease.count());
    const char* duration = asked.c_str();
    if (request.anyPort) {
        // An IGD of version 2 picks a free port itself; version 1 cannot.
        char reserved[16] = {};
        const int result = library_->UPNP_AddAnyPortMapping(gateway_->control(), service, external.c_str(),
                                                            internal.c_str(), gateway_->lanAddress,
                                                            description.c_str(), "TCP", nullptr, duration, reserved);
        const long granted = std::strtol(reserved, nullptr, 10);
        if (result == UPNPCOMMAND_SUCCESS && granted > 0 && granted < 65536)
            return {MapResult::Outcome::Granted, static_cast<std::uint16_t>(granted), request.lease};
        if (result < 0) {
            forget(gateway_);
            return {};
        }
        return {MapResult::Outcome::Refused};
    }

    // Who holds the wished port now: this computer's same port (a mapping of
    // ours, maybe left from before) is renewed in place; anyone else's is a
    // conflict, whatever the router would do with an overwrite.
    char client[64] = {}, port[16] = {}, text[256] = {}, enabled[16] = {}, lease[32] = {};
    if (library_->UPNP_GetSpecificPortMappingEntry(gateway_->control(), service, external.c_str(), "TCP", nullptr,
                                                   client, port, text, enabled, lease)
            == UPNPCOMMAND_SUCCESS
        && (std::strcmp(client, gateway_->lanAddress) != 0 || internal != port))
        return {MapResult::Outcome::Conflict};

    const auto add = [&] {
        return library_->UPNP_AddPortMapping(gateway_->control(), service, external.c_str(), internal.c_str(),
                                             gateway_->lanAddress, description.c_str(), "TCP", nullptr, duration);
    };
    int result = add();
    if (result == onlyPermanentLeasesSupported) {
        duration = "0";
        result = add();
    }
    if (result == UPNPCOMMAND_SUCCESS)
        return {MapResult::Outcome::Granted, request.externalPort, request.lease};
    if (result == conflictInMappingEntry)
        return {MapResult::Outcome::Conflict};
    if (result < 0) {
        forget(gateway_);
        return {};
    }
    return {MapResult::Outcome::Refused};
}

void UpnpRouter::unmap(std::uint16_t, std::uint16_t externalPort)
{
    if (!gateway_)
        return;  // never found it, or it went away: nothing to remove there
    const std::string external = std::to_string(externalPort);
    library_->UPNP_DeletePortMapping(gateway_->control(), gateway_->service(), external.c_str(), "TCP", nullptr);
}

PinholeResult UpnpRouter::openPinhole(const std::string& address, std::uint16_t port, std::chrono::seconds lease)
{
    using Outcome = PinholeResult::Outcome;
    if (!find(firewall_, true))
        return {};
    if (!firewall_->firewallControl())
        return {Outcome::Unsupported};  // an IGD of version 1
    const char* control = firewall_->firewallControl();
    const char* service = firewall_->firewallService();
    int enabled = 1, inboundAllowed = 0;
    const int status = library_->UPNP_GetFirewallStatus(control, service, &enabled, &inboundAllowed);
    if (status < 0) {
        forget(firewall_);
        return {};
    }
    if (status == UPNPCOMMAND_SUCCESS && !enabled)
        return {Outcome::NotNeeded};
    if (status == UPNPCOMMAND_SUCCESS && !inboundAllowed)
        return {Outcome::Refused};

    // From any address and port: a partner's is not known in advance.
    const std::string internal = std::to_string(port);
    const std::string asked = std::to_string(lease.count());
    char id[16] = {};
    const int result = library_->UPNP_AddPinhole(control, service, "", "0", address.c_str(), internal.c_str(),
                                                 "6", asked.c_str(), id);
    if (result < 0) {
        forget(firewall_);
        return {};
    }
    const long granted = std::strtol(id, nullptr, 10);
    if (result != UPNPCOMMAND_SUCCESS || !id[0])
        return {Outcome::Refused};
    return {Outcome::Opened, static_cast<int>(granted), lease};
}

bool UpnpRouter::renewPinhole(int id, std::chrono::seconds lease)
{
    if (!firewall_ || !firewall_->firewallControl())
        return false;
    const std::string unique = std::to_string(id);
    const std::string asked = std::to_string(lease.count());
    const int result = library_->UPNP_UpdatePinhole(firewall_->firewallControl(), firewall_->firewallService(),
                                                    unique.c_str(), asked.c_str());
    if (result < 0)
        forget(firewall_);
    return result == UPNPCOMMAND_SUCCESS;
}

void UpnpRouter::closePinhole(int id)
{
    if (!firewall_ || !firewall_->firewallControl())
        return;  // never found it, or it went away: its lease ends by itself
    const std::string unique = std::to_string(id);
    library_->UPNP_DeletePinhole(firewall_->firewallControl(), firewall_->firewallService(), unique.c_str());
}

}  // namespace vexmoor::wan
