#pragma once

#include "lan/Discovery.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexmoor::lan {

// A partner as the address dialog lists it.
struct Partner {
    std::string name;
    std::string address;  // dotted IPv4, ready for the edit box
    bool playing = false;
    bool operator==(const Partner&) const = default;
};

// The most partners listed at once. A person reads down the list; a
// hundred holds every copy of this game a real local network has many
// times over, while a neighbour that publishes hundreds of services gets no
// more rows than that, and each rebuild of the list stays cheap while they
// resolve.
inline constexpr std::size_t kMaxPartners = 100;

// The partners found while browsing, as plain data. One service seen on
// several interfaces is listed once, under its name; it stays while any of
// its sightings still resolves. This copy's own service is never listed:
// neither what the daemon marks as ours nor anything under the name we
// announce (a second copy on the same host is another partner, and its
// name differs from ours because the daemon keeps names unique). Nor is a
// service whose address may not be offered (`offerable`: link-local,
// multicast, this machine's own and the like). Beyond kMaxPartners the
// services seen first stay listed: a flood that comes later does not push
// out the partners already there.
class PartnerList {
public:
    void found(const Sighting& sighting);
    void gone(const SightingKey& key);
    void clear();
    void setOwnName(const std::string& name);
    void setOwnAddresses(std::vector<std::string> addresses);

    // How a name is shown; names shown alike are listed once, the one
    // found first.
    using Shown = std::function<std::string(const std::string& name)>;

    // Sorted by name (as shown, when `shown` is given, and named so); for
    // a service seen twice, the sighting on the lowest interface number
    // speaks.
    std::vector<Partner> partners(const Shown& shown = nullptr) const;

private:
    struct Seen {
        Sighting sighting;
        std::uint64_t order = 0;  // when it was first found
    };
    std::map<SightingKey, Seen> sightings_;
    std::uint64_t nextOrder_ = 0;
    std::string ownName_;
    std::vector<std::string> ownAddresses_;
};

}  // namespace vexmoor::lan
