#include "lan/AvahiBrowser.h"
#include "lan/OfferableAddress.h"
#include "lan/ServiceName.h"
#include "lan/TxtRecord.h"

#include <arpa/inet.h>

namespace vexmoor::lan {

namespace {

// A neighbour may publish hundreds of services at once. Opening a resolver
// is a round trip to the daemon, so only a few are opened per turn of the
// Avahi thread's loop, with the daemon's answers and the window's wishes
// (a browse stopped, the end) taken in between; and the daemon grants one
// client 250 objects (this browser and entry group among them), so no more
// than this many resolvers are open at once: twice the list's bound, room
// for names that look alike once made inert. A resolver whose service
// cannot be offered is closed after its answer, leaving its place to the
// next; the services seen first keep theirs, as they keep their rows.
constexpr int kResolversPerTurn = 8;
constexpr int kMaxOpenResolvers = 200;
// Each open resolver that has not answered yet keeps the daemon asking the
// network, and a daemon busy with hundreds of them answers every round trip
// late, this thread and the partners' rows waiting: only this many wait
// for their answers at once.
constexpr int kMaxUnanswered = 16;
// Services kept track of at all; the browser's news of further ones is let
// pass (they would be beyond the list's bound anyway).
constexpr std::size_t kMaxServices = 1000;

}  // namespace

AvahiBrowser::AvahiBrowser(const AvahiLibrary& lib, AvahiReports& reports) : lib_(lib), reports_(reports) {}

void AvahiBrowser::browse(std::uint64_t number, AvahiClient* running)
{
    if (number == browse_)
        return;
    stopBrowser();
    browse_ = number;
    if (browse_ && running)
        startBrowser(running);
}

void AvahiBrowser::clientRunning(AvahiClient* client)
{
    if (browse_)
        startBrowser(client);
}

void AvahiBrowser::end()
{
    browse_ = 0;
    stopBrowser();
}

void AvahiBrowser::afterTurn()
{
    if (scheduled_)
        startWaiting();
}

void AvahiBrowser::startBrowser(AvahiClient* client)
{
    stopBrowser();
    machine_ = machineAddresses();
    client_ = client;
    // IPv4 only: the game client speaks IPv4, and a service seen over IPv6
    // would only be listed twice.
    browser_ = lib_.avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, kServiceType,
                                              nullptr, AvahiLookupFlags(0), &AvahiBrowser::onBrowse, this);
}

void AvahiBrowser::stopBrowser()
{
    for (auto& [key, r] : resolving_) {
        if (r->resolver)
            lib_.avahi_service_resolver_free(r->resolver);
    }
    resolving_.clear();
    waiting_.clear();
    open_ = 0;
    unanswered_ = 0;
    scheduled_ = false;
    if (browser_) {
        lib_.avahi_service_browser_free(browser_);
        browser_ = nullptr;
    }
    client_ = nullptr;
}

void AvahiBrowser::schedule()
{
    if (waiting_.empty() || open_ >= kMaxOpenResolvers || unanswered_ >= kMaxUnanswered)
        return;
    scheduled_ = true;
}

void AvahiBrowser::startWaiting()
{
    scheduled_ = false;
    for (int started = 0; started < kResolversPerTurn && open_ < kMaxOpenResolvers && unanswered_ < kMaxUnanswered &&
                          !waiting_.empty();) {
        const SightingKey key = std::move(waiting_.front());
        waiting_.pop_front();
        auto it = resolving_.find(key);
        if (it == resolving_.end() || it->second->state != Resolving::Waiting)
            continue;
        Resolving& r = *it->second;
        // Kept open: it reports again whenever the TXT (free or playing)
        // changes. Resolving the IPv4 address gives what the game client
        // can connect to, without relying on .local names.
        r.resolver = lib_.avahi_service_resolver_new(client_, key.interface, r.protocol, key.name.c_str(),
                                                     kServiceType, r.domain.c_str(), AVAHI_PROTO_INET,
                                                     AvahiLookupFlags(0), &AvahiBrowser::onResolve, &r);
        r.state = r.resolver ? Resolving::Open : Resolving::Failed;
        r.answered = false;
        if (r.resolver) {
            ++open_;
            ++unanswered_;
            ++started;
        }
    }
    schedule();
}

void AvahiBrowser::answered(Resolving& r)
{
    if (r.resolver && !r.answered) {
        r.answered = true;
        --unanswered_;
        schedule();
    }
}

void AvahiBrowser::closeResolver(Resolving& r, Resolving::State state)
{
    answered(r);
    if (r.resolver) {
        lib_.avahi_service_resolver_free(r.resolver);
        r.resolver = nullptr;
        --open_;
    }
    r.state = state;
    schedule();
}

void AvahiBrowser::onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char*, const char* domain,
                            AvahiLookupResultFlags flags, void* data)
{
    auto* self = static_cast<AvahiBrowser*>(data);
    if (!name || !self->browse_)
        return;
    const SightingKey key{interface, name};
    if (event == AVAHI_BROWSER_NEW) {
        auto it = self->resolving_.find(key);
        if (it != self->resolving_.end()) {
            // Seen anew after its resolver gave up: resolved again.
            if (it->second->state == Resolving::Failed) {
                it->second->state = Resolving::Waiting;
                self->waiting_.push_back(key);
                self->schedule();
            }
            return;
        }
        if (self->resolving_.size() >= kMaxServices)
            return;
        self->resolving_.emplace(key, std::make_unique<Resolving>(Resolving{
                                          self, key, protocol, domain ? domain : "",
                                          (flags & AVAHI_LOOKUP_RESULT_OUR_OWN) != 0}));
        self->waiting_.push_back(key);
        self->schedule();
    } else if (event == AVAHI_BROWSER_REMOVE) {
        auto it = self->resolving_.find(key);
        if (it != self->resolving_.end()) {
            self->closeResolver(*it->second, Resolving::Settled);
            self->resolving_.erase(it);
        }
        self->reports_.gone(self->browse_, key);
    }
}

void AvahiBrowser::onResolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                             const char*, const char*, const char*, const char*, const AvahiAddress* address,
                             uint16_t, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
{
    auto* r = static_cast<Resolving*>(data);
    AvahiBrowser* self = r->self;
    if (!self->browse_)
        return;
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address->data.ipv4.address, text, sizeof text);
        self->answered(*r);
        self->reports_.found(self->browse_, Sighting{r->key, text, txtSaysPlaying(txtStrings(txt)), r->ourOwn});
        // Never offered (the partner list knows it too): its place goes to
        // a service that may be.
        if (!offerable(text, self->machine_))
            self->closeResolver(*r, Resolving::Settled);
        return;
    }
    // It does not answer (any more): not listed until the browser sees it
    // anew.
    const SightingKey key = r->key;
    self->closeResolver(*r, Resolving::Failed);
    self->reports_.gone(self->browse_, key);
}

}  // namespace vexmoor::lan
