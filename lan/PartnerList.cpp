/*
 * Collects service sightings by key and boils them down to a sorted list of partners on request.
 * Storing filters nothing: own names, own addresses and the cap are applied afresh in each
 * partners() call, so an own name or address set late still takes effect in the next list.
 */
#include "lan/PartnerList.h"
#include "lan/OfferableAddress.h"

#include <algorithm>
#include <set>

namespace vexmoor::lan {

void PartnerList::found(const Sighting& sighting)
{
    // A repeat of a known key refreshes the sighting but keeps its order number; only a key that
    // went and came back gets a new one.
    auto [it, added] = sightings_.try_emplace(sighting.key, Seen{sighting, nextOrder_});
    if (added)
        ++nextOrder_;
    else
        it->second.sighting = sighting;
}

void PartnerList::gone(const SightingKey& key) { sightings_.erase(key); }

void PartnerList::clear() { sightings_.clear(); }

void PartnerList::setOwnName(const std::string& name) { ownName_ = name; }

void PartnerList::setOwnAddresses(std::vector<std::string> addresses) { ownAddresses_ = std::move(addresses); }

std::vector<Partner> PartnerList::partners(const Shown& shown) const
{
    // Gathered in a pass of its own, since one marked sighting bars every sighting of that name,
    // including those earlier in the map.
    std::set<std::string> ours;
    for (const auto& [key, seen] : sightings_) {
        if (seen.sighting.ourOwn)
            ours.insert(key.name);
    }
    // By name as shown, each with the order its first sighting was found in.
    using Entry = std::pair<Partner, std::uint64_t>;
    std::map<std::string, Entry> byName;
    std::map<std::string, Entry> byShown;
    for (const auto& [key, seen] : sightings_) {
        const Sighting& s = seen.sighting;
        if (s.address.empty() || key.name == ownName_ || ours.count(key.name) || !offerable(s.address, ownAddresses_))
            continue;
        auto [it, added] = byName.try_emplace(key.name, Partner{key.name, s.address, s.playing}, seen.order);
        if (!added)
            it->second.second = std::min(it->second.second, seen.order);
    }
    if (shown) {
        for (auto& [name, entry] : byName) {
            entry.first.name = shown(name);
            auto [it, added] = byShown.try_emplace(entry.first.name, entry);
            // Of two names shown alike, with orders 7 and 3, the entry with 3 wins.
            if (!added && entry.second < it->second.second)
                it->second = entry;
        }
    }
    std::vector<Entry> listed;
    listed.reserve(byName.size());
    for (auto& [name, entry] : shown ? byShown : byName)
        listed.push_back(std::move(entry));
    if (listed.size() > kMaxPartners) {
        // Moves the kMaxPartners lowest order numbers to the front in no particular order, hence
        // the sort by name afterwards.
        std::nth_element(listed.begin(), listed.begin() + kMaxPartners, listed.end(),
                         [](const Entry& x, const Entry& y) { return x.second < y.second; });
        listed.resize(kMaxPartners);
        std::sort(listed.begin(), listed.end(), [](const Entry& x, const Entry& y) { return x.first.name < y.first.name; });
    }
    std::vector<Partner> list;
    list.reserve(listed.size());
    for (auto& entry : listed)
        list.push_back(std::move(entry.first));
    return list;
}

}  // namespace vexmoor::lan
