#include "lan/PartnerList.h"

#include <algorithm>

namespace vexmoor::lan {

void PartnerList::found(const Sighting& sighting) { sightings_[sighting.key] = sighting; }

void PartnerList::gone(const SightingKey& key) { sightings_.erase(key); }

void PartnerList::clear() { sightings_.clear(); }

void PartnerList::setOwnName(const std::string& name) { ownName_ = name; }

std::vector<Partner> PartnerList::partners() const
{
    std::map<std::string, Partner> byName;
    std::vector<std::string> ours;
    for (const auto& [key, s] : sightings_) {
        if (s.ourOwn)
            ours.push_back(key.name);
    }
    for (const auto& [key, s] : sightings_) {
        if (s.address.empty() || key.name == ownName_)
            continue;
        if (std::find(ours.begin(), ours.end(), key.name) != ours.end())
            continue;
        byName.try_emplace(key.name, Partner{key.name, s.address, s.playing});
    }
    std::vector<Partner> list;
    list.reserve(byName.size());
    for (auto& [name, partner] : byName)
        list.push_back(std::move(partner));
    return list;
}

}  // namespace vexmoor::lan
