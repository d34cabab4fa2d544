#pragma once

#include "lan/Discovery.h"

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

// The partners found while browsing, as plain data. One service seen on
// several interfaces is listed once, under its name; it stays while any of
// its sightings still resolves. This copy's own service is never listed:
// neither what the daemon marks as ours nor anything under the name we
// announce (a second copy on the same host is another partner, and its
// name differs from ours because the daemon keeps names unique).
class PartnerList {
public:
    void found(const Sighting& sighting);
    void gone(const SightingKey& key);
    void clear();
    void setOwnName(const std::string& name);

    // Sorted by name; for a service seen twice, the sighting on the lowest
    // interface number speaks.
    std::vector<Partner> partners() const;

private:
    std::map<SightingKey, Sighting> sightings_;
    std::string ownName_;
};

}  // namespace vexmoor::lan
