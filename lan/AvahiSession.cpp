#include "lan/AvahiSession.h"
#include "lan/OfferableAddress.h"
#include "lan/ServiceName.h"
#include "lan/TxtRecord.h"
#include "testhooks/TestTrace.h"

#include <arpa/inet.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace vexmoor::lan {

namespace {

// How often to look for a system bus that was missing: soon at first, then
// ever more rarely, so that a machine without one does not wake an idle
// copy every few seconds for nothing.
constexpr int kFirstRetryMs = 10 * 1000;
constexpr int kLastRetryMs = 5 * 60 * 1000;
// A name collision is settled by the daemon's next alternative; give up
// on a name that keeps colliding after this many.
constexpr int kMaxAlternatives = 50;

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

timeval inMs(int ms)
{
    timeval when{};
    gettimeofday(&when, nullptr);
    const long long micros = when.tv_usec + ms * 1000LL;
    when.tv_sec += micros / 1000000;
    when.tv_usec = micros % 1000000;
    return when;
}

}  // namespace

void reportNoSearch(const std::string& why)
{
    static std::atomic<bool> reported = false;
    if (reported.exchange(true))
        return;
    std::fprintf(stderr, "vexmoor: not looking for partners on the local network: %s\n", why.c_str());
}

AvahiSession::AvahiSession(const AvahiLibrary& lib, const AvahiPoll* poll, InstanceNaming naming,
                           Reports& reports)
    : lib_(lib), poll_(poll), naming_(std::move(naming)), reports_(reports)
{
    connectDaemon();
}

AvahiSession::~AvahiSession()
{
    browse_ = 0;
    dropDaemon();
    if (retry_)
        poll_->timeout_free(retry_);
}

void AvahiSession::connectDaemon()
{
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one and reports
    // CONNECTING, instead of failing.
    client_ = lib_.avahi_client_new(poll_, AVAHI_CLIENT_NO_FAIL, &AvahiSession::onClient, this, &error);
    if (!client_) {
        // No system bus at all: look again now and then, quietly.
        unavailable(lib_.avahi_strerror(error));
        retryMs_ = retryMs_ == 0 ? kFirstRetryMs : std::min(retryMs_ * 2, kLastRetryMs);
        const timeval when = inMs(retryMs_);
        if (retry_)
            poll_->timeout_update(retry_, &when);
        else
            retry_ = poll_->timeout_new(poll_, &when, &AvahiSession::onRetry, this);
        return;
    }
    retryMs_ = 0;
}

void AvahiSession::onRetry(AvahiTimeout*, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
    if (!self->client_)
        self->connectDaemon();
}

// Frees everything that hangs on the client, children first.
void AvahiSession::dropDaemon()
{
    stopBrowser();
    if (group_) {
        lib_.avahi_entry_group_free(group_);
        group_ = nullptr;
    }
    added_ = false;
    if (client_) {
        lib_.avahi_client_free(client_);
        client_ = nullptr;
    }
    running_ = false;
}

void AvahiSession::unavailable(const std::string& why)
{
    reportNoSearch(why);
    if (running_) {
        running_ = false;
        reports_.availabilityChanged(false);
    }
}

void AvahiSession::onClient(AvahiClient* client, AvahiClientState state, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->onRunning(client);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is settling its own host name; what we published goes
        // out again under the new one once it runs.
        if (self->group_)
            self->lib_.avahi_entry_group_reset(self->group_);
        self->added_ = false;
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->unavailable("Daemon not running");
        break;
    case AVAHI_CLIENT_FAILURE: {
        const int error = self->lib_.avahi_client_errno(client);
        self->unavailable(self->lib_.avahi_strerror(error));
        // The daemon went away. A new client waits for its return; the
        // old one is freed outside its own callback.
        if (error == AVAHI_ERR_DISCONNECTED)
            self->reconnect_ = true;
        break;
    }
    }
}

void AvahiSession::onRunning(AvahiClient* client)
{
    const bool was = running_;
    running_ = true;
    if (wanted_ && !added_)
        publishNow(client);
    if (!was) {
        reports_.availabilityChanged(true);
        if (browse_)
            startBrowser(client);
    }
}

void AvahiSession::afterTurn()
{
    if (reconnect_) {
        reconnect_ = false;
        dropDaemon();
        connectDaemon();
    }
    if (scheduled_)
        startWaiting();
}

void AvahiSession::want(const Wanted& wanted)
{
    if (wanted.announce)
        announce(*wanted.announce);
    else
        withdraw();
    browse(wanted.browse);
}

// ---- the announcement

void AvahiSession::announce(const Offer& offer)
{
    if (wanted_ && offer.owner == owner_ && offer.port == port_ && offer.playing == playing_)
        return;
    if (offer.owner != owner_ || offer.port != port_)
        setName("");
    wanted_ = true;
    owner_ = offer.owner;
    port_ = offer.port;
    playing_ = offer.playing;
    if (running_)
        publishNow(client_);
}

void AvahiSession::withdraw()
{
    if (!wanted_)
        return;
    wanted_ = false;
    if (group_)
        lib_.avahi_entry_group_reset(group_);
    added_ = false;
}

void AvahiSession::setName(std::string name)
{
    if (name == name_)
        return;
    name_ = std::move(name);
    reports_.named(name_);
}

void AvahiSession::takeAlternativeName()
{
    char* alternative = lib_.avahi_alternative_service_name(name_.c_str());
    setName(alternative);
    lib_.avahi_free(alternative);
}

void AvahiSession::publishNow(AvahiClient* client)
{
    if (!group_) {
        group_ = lib_.avahi_entry_group_new(client, &AvahiSession::onGroup, this);
        if (!group_)
            return;
    }
    std::vector<std::string> records = txtRecords(playing_);
    std::vector<const char*> strings;
    for (const std::string& r : records)
        strings.push_back(r.c_str());
    AvahiStringList* txt = lib_.avahi_string_list_new_from_array(strings.data(), static_cast<int>(strings.size()));

    if (added_ && lib_.avahi_entry_group_update_service_txt_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                                  AvahiPublishFlags(0), name_.c_str(),
                                                                  kServiceType, nullptr, txt) == 0) {
        lib_.avahi_string_list_free(txt);
        return;
    }
    lib_.avahi_entry_group_reset(group_);
    added_ = false;
    if (name_.empty()) {
        const char* host = lib_.avahi_client_get_host_name(client);
        setName(naming_(owner_, host ? host : ""));
    }
    for (int tries = 0; tries < kMaxAlternatives; ++tries) {
        const int result = lib_.avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), kServiceType,
            nullptr, nullptr, port_, txt);
        if (result != AVAHI_ERR_COLLISION) {
            added_ = result == 0 && lib_.avahi_entry_group_commit(group_) == 0;
            if (added_)
                testhooks::testTrace("announcing", name_);
            break;
        }
        // Another service of this host holds the name already.
        takeAlternativeName();
    }
    lib_.avahi_string_list_free(txt);
}

void AvahiSession::onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
        testhooks::testTrace("announced", self->name_);
    if (state != AVAHI_ENTRY_GROUP_COLLISION || group != self->group_)
        return;
    // A host on the network has our name: take the daemon's alternative.
    self->takeAlternativeName();
    self->added_ = false;
    if (self->wanted_)
        self->publishNow(self->client_);
}

// ---- browsing

void AvahiSession::browse(std::uint64_t number)
{
    if (number == browse_)
        return;
    stopBrowser();
    browse_ = number;
    if (browse_ && running_)
        startBrowser(client_);
}

void AvahiSession::startBrowser(AvahiClient* client)
{
    stopBrowser();
    machine_ = machineAddresses();
    // IPv4 only: the game client speaks IPv4, and a service seen over IPv6
    // would only be listed twice.
    browser_ = lib_.avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, kServiceType,
                                              nullptr, AvahiLookupFlags(0), &AvahiSession::onBrowse, this);
}

void AvahiSession::stopBrowser()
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
}

void AvahiSession::schedule()
{
    if (waiting_.empty() || open_ >= kMaxOpenResolvers || unanswered_ >= kMaxUnanswered)
        return;
    scheduled_ = true;
}

void AvahiSession::startWaiting()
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
                                                     AvahiLookupFlags(0), &AvahiSession::onResolve, &r);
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

void AvahiSession::answered(Resolving& r)
{
    if (r.resolver && !r.answered) {
        r.answered = true;
        --unanswered_;
        schedule();
    }
}

void AvahiSession::closeResolver(Resolving& r, Resolving::State state)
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

void AvahiSession::onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char*, const char* domain,
                            AvahiLookupResultFlags flags, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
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

void AvahiSession::onResolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                             const char*, const char*, const char*, const char*, const AvahiAddress* address,
                             uint16_t, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
{
    auto* r = static_cast<Resolving*>(data);
    AvahiSession* self = r->self;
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
