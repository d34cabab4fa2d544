#include "wan/Keeper.h"

#include "wan/PublicAddress.h"

#include <algorithm>

namespace vexmoor::wan {

namespace {

constexpr std::chrono::seconds shortestRenewal{1};

}  // namespace

Keeper::Keeper(Router& router, const ReachConfig& config, Publish publish)
    : router_(router), config_(config), publish_(std::move(publish))
{
}

std::uint16_t Keeper::alternativePort(std::uint16_t internalPort, int attempt)
{
    const std::uint32_t mixed = std::uint32_t(internalPort) * 40503u + std::uint32_t(attempt + 1) * 10007u;
    return std::uint16_t(20000 + mixed % 40000);
}

void Keeper::show(ReachView view)
{
    if (view == view_)
        return;
    view_ = std::move(view);
    publish_(view_);
}

void Keeper::unmapSlot(Slot& slot)
{
    if (slot.held)
        router_.unmap(slot.internal, slot.external);
    slot.held = false;
}

void Keeper::closePinhole(Pinhole& pinhole)
{
    if (pinhole.open)
        router_.closePinhole(pinhole.id);
    pinhole = Pinhole{};
}

void Keeper::release(Slot& slot)
{
    unmapSlot(slot);
    closePinhole(slot.pinhole);
}

Keeper::Clock::time_point Keeper::halfLease(std::chrono::seconds granted, Clock::time_point now) const
{
    const auto lease = granted.count() > 0 ? granted : config_.lease;
    return now + std::max<Clock::duration>(lease / 2, shortestRenewal);
}

void Keeper::keepPinhole(Pinhole& pinhole, std::uint16_t port, const std::string& address, Clock::time_point now)
{
    if (pinhole.open && pinhole.address == address) {
        if (router_.renewPinhole(pinhole.id, config_.lease)) {
            pinhole.dueAt = halfLease(pinhole.lease, now);
            return;
        }
        // Forgotten (a restart, say): its number may be another's by now,
        // so it is not closed, only opened anew.
        pinhole.open = false;
    }
    // The address changed (the old pinhole is closed), or there was none.
    closePinhole(pinhole);
    pinhole.address = address;
    pinhole.dueAt = now + config_.retry;
    if (address.empty())
        return;
    const PinholeResult result = router_.openPinhole(address, port, config_.lease);
    if (result.outcome == PinholeResult::Outcome::Opened) {
        pinhole.open = true;
        pinhole.id = result.id;
        pinhole.lease = result.lease;
        pinhole.dueAt = halfLease(result.lease, now);
    }
    // Asked again after `retry`, in case someone switches the firewall on.
    pinhole.needless = result.outcome == PinholeResult::Outcome::NotNeeded;
}

MapResult::Outcome Keeper::mapSlot(Slot& slot, Clock::time_point now)
{
    PortRequest request{slot.internal, slot.external ? slot.external : slot.internal, config_.lease,
                        config_.description};
    for (int attempt = 0;; ++attempt) {
        const MapResult result = router_.map(request);
        if (result.outcome == MapResult::Outcome::Granted) {
            slot.held = true;
            slot.external = result.externalPort;
            slot.dueAt = halfLease(result.lease, now);
            return result.outcome;
        }
        if (result.outcome != MapResult::Outcome::Conflict || request.anyPort) {
            // Nothing is held now; the lease of an earlier grant runs out by itself.
            slot.held = false;
            slot.dueAt = now + config_.retry;
            return result.outcome == MapResult::Outcome::Conflict ? MapResult::Outcome::Refused : result.outcome;
        }
        // Our own ports first, so that a mapping left from before is found
        // again; then whatever the router offers.
        if (attempt < alternativesTried)
            request.externalPort = alternativePort(slot.internal, attempt);
        else
            request.anyPort = true;
    }
}

Keeper::Clock::time_point Keeper::step(WantedPorts wanted, Clock::time_point now)
{
    const std::array<std::uint16_t, 2> ports{wanted.game, wanted.chat};
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.internal == ports[i])
            continue;
        release(slot);
        slot = Slot{ports[i], 0, false, now, Pinhole{{}, 0, {}, false, false, now}};
    }
    Slot& game = slots_[0];
    if (!wanted.game)
        show(ReachView{});
    else if (view_.state == Reachability::Off)
        show(ReachView{Reachability::Searching, {}, 0, {}});

    ReachView next = view_;
    const auto due = [&](const Slot& slot) { return slot.internal != 0 && slot.dueAt <= now; };
    if (std::any_of(slots_.begin(), slots_.end(), due)) {
        const std::optional<std::string> address = router_.publicAddress();
        if (!address) {
            for (Slot& slot : slots_)
                if (due(slot))
                    slot.dueAt = now + config_.retry;
            next.state = Reachability::NoRouter;
            next.publicAddress.clear();
            next.gamePort = 0;
        } else if (const AddressKind kind = classifyOutsideAddress(*address); kind != AddressKind::Public) {
            // A second NAT in front, or an answer that is no address: a
            // mapping here would open nothing anyone can be told of.
            for (Slot& slot : slots_) {
                unmapSlot(slot);
                slot.dueAt = now + config_.retry;
            }
            next.state = kind == AddressKind::Inner ? Reachability::BehindAnotherNat : Reachability::Refused;
            next.publicAddress.clear();
            next.gamePort = 0;
        } else {
            for (Slot& slot : slots_) {
                if (!due(slot))
                    continue;
                const auto outcome = mapSlot(slot, now);
                if (&slot != &game)
                    continue;
                next.state = outcome == MapResult::Outcome::Granted    ? Reachability::Reachable
                             : outcome == MapResult::Outcome::NoAnswer ? Reachability::NoRouter
                                                                       : Reachability::Refused;
            }
            const bool shown = next.state == Reachability::Reachable || next.state == Reachability::Refused;
            next.publicAddress = shown ? *address : std::string();
            next.gamePort = game.held && next.state == Reachability::Reachable ? game.external : 0;
        }
    }

    // IPv6 needs no mapping, but a home router's firewall drops what
    // nobody asked for: the address is offered only while a pinhole lets
    // partners through, or the router says nothing stands in the way.
    // IPv4's news goes out first: looking for the firewall over IPv6 may
    // take the whole search time when nothing answers there.
    const auto pinholeDue = [&](const Slot& slot) { return slot.internal != 0 && slot.pinhole.dueAt <= now; };
    if (std::any_of(slots_.begin(), slots_.end(), pinholeDue)) {
        if (wanted.game)
            show(next);
        const std::string address = config_.findIpv6 ? config_.findIpv6() : std::string();
        for (Slot& slot : slots_)
            if (pinholeDue(slot))
                keepPinhole(slot.pinhole, slot.internal, address, now);
    }
    const bool through = game.pinhole.open || game.pinhole.needless;
    next.ipv6Address = through ? game.pinhole.address : std::string();
    if (wanted.game)
        show(std::move(next));

    Clock::time_point wake = Clock::time_point::max();
    for (const Slot& slot : slots_)
        if (slot.internal)
            wake = std::min({wake, slot.dueAt, slot.pinhole.dueAt});
    return wake;
}

void Keeper::releaseAll()
{
    for (Slot& slot : slots_)
        release(slot);
}

}  // namespace vexmoor::wan
