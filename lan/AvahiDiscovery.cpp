#include "lan/AvahiDiscovery.h"
#include "lan/OfferableAddress.h"
#include "lan/ServiceName.h"
#include "lan/TxtRecord.h"
#include "testhooks/TestTrace.h"

#include <QTimer>

#include <arpa/inet.h>

#include <algorithm>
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
// is a round trip to the daemon that blocks the UI thread, so only a few
// are opened per turn of the event loop, with key presses and painting in
// between; and the daemon grants one client 250 objects (this browser and
// entry group among them), so no more than this many resolvers are open at
// once: twice the list's bound, room for names that look alike once made
// inert. A resolver whose service cannot be offered is closed after its
// answer, leaving its place to the next; the services seen first keep
// theirs, as they keep their rows.
constexpr int kResolversPerTurn = 8;
constexpr int kMaxOpenResolvers = 200;
// Each open resolver that has not answered yet keeps the daemon asking the
// network, and a daemon busy with hundreds of them answers every round trip
// late, the UI thread waiting: only this many wait for their answers at once.
constexpr int kMaxUnanswered = 16;
// Services kept track of at all; the browser's news of further ones is let
// pass (they would be beyond the list's bound anyway).
constexpr std::size_t kMaxServices = 1000;

// One line on stderr per program run, however often the daemon comes and goes.
void reportOnce(const std::string& why)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr, "vexmoor: not looking for partners on the local network: %s\n", why.c_str());
}

}  // namespace

AvahiDiscovery::AvahiDiscovery(InstanceNaming naming) : naming_(std::move(naming))
{
    std::string why;
    lib_ = AvahiLibrary::get(why);
    if (!lib_) {
        reportOnce(why);
        return;
    }
    connectDaemon();
}

AvahiDiscovery::~AvahiDiscovery()
{
    listener_ = nullptr;
    dropDaemon();
}

void AvahiDiscovery::connectDaemon()
{
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one and reports
    // CONNECTING, instead of failing.
    client_ = lib_->avahi_client_new(poll_.api(), AVAHI_CLIENT_NO_FAIL, &AvahiDiscovery::onClient, this,
                                     &error);
    if (!client_) {
        // No system bus at all: look again now and then, quietly.
        unavailable(lib_->avahi_strerror(error));
        retryMs_ = retryMs_ == 0 ? kFirstRetryMs : std::min(retryMs_ * 2, kLastRetryMs);
        QTimer::singleShot(retryMs_, &context_, [this] {
            if (!client_)
                connectDaemon();
        });
        return;
    }
    retryMs_ = 0;
}

// Frees everything that hangs on the client, children first.
void AvahiDiscovery::dropDaemon()
{
    stopBrowser();
    if (group_) {
        lib_->avahi_entry_group_free(group_);
        group_ = nullptr;
    }
    added_ = false;
    if (client_) {
        lib_->avahi_client_free(client_);
        client_ = nullptr;
    }
    running_ = false;
}

void AvahiDiscovery::unavailable(const std::string& why)
{
    reportOnce(why);
    if (running_) {
        running_ = false;
        if (listener_)
            listener_->availabilityChanged(false);
    }
}

void AvahiDiscovery::onClient(AvahiClient* client, AvahiClientState state, void* data)
{
    auto* self = static_cast<AvahiDiscovery*>(data);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->onRunning(client);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is settling its own host name; what we published goes
        // out again under the new one once it runs.
        if (self->group_)
            self->lib_->avahi_entry_group_reset(self->group_);
        self->added_ = false;
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->unavailable("Daemon not running");
        break;
    case AVAHI_CLIENT_FAILURE: {
        const int error = self->lib_->avahi_client_errno(client);
        self->unavailable(self->lib_->avahi_strerror(error));
        if (error == AVAHI_ERR_DISCONNECTED) {
            // The daemon went away. A new client waits for its return;
            // the old one is freed outside its own callback.
            QTimer::singleShot(0, &self->context_, [self] {
                self->dropDaemon();
                self->connectDaemon();
            });
        }
        break;
    }
    }
}

void AvahiDiscovery::onRunning(AvahiClient* client)
{
    const bool was = running_;
    running_ = true;
    if (wanted_ && !added_)
        publishNow(client);
    if (listener_ && !was) {
        listener_->availabilityChanged(true);
        startBrowser(client);
    }
}

void AvahiDiscovery::publish(const std::string& owner, std::uint16_t port, bool playing)
{
    if (wanted_ && owner == owner_ && port == port_ && playing == playing_)
        return;
    if (owner != owner_ || port != port_)
        name_.clear();
    wanted_ = true;
    owner_ = owner;
    port_ = port;
    playing_ = playing;
    if (running_)
        publishNow(client_);
}

void AvahiDiscovery::withdraw()
{
    wanted_ = false;
    if (group_)
        lib_->avahi_entry_group_reset(group_);
    added_ = false;
}

void AvahiDiscovery::publishNow(AvahiClient* client)
{
    if (!group_) {
        group_ = lib_->avahi_entry_group_new(client, &AvahiDiscovery::onGroup, this);
        if (!group_)
            return;
    }
    std::vector<std::string> records = txtRecords(playing_);
    std::vector<const char*> strings;
    for (const std::string& r : records)
        strings.push_back(r.c_str());
    AvahiStringList* txt = lib_->avahi_string_list_new_from_array(strings.data(), static_cast<int>(strings.size()));

    if (added_ && lib_->avahi_entry_group_update_service_txt_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                                   AvahiPublishFlags(0), name_.c_str(),
                                                                   kServiceType, nullptr, txt) == 0) {
        lib_->avahi_string_list_free(txt);
        return;
    }
    lib_->avahi_entry_group_reset(group_);
    added_ = false;
    if (name_.empty()) {
        const char* host = lib_->avahi_client_get_host_name(client);
        name_ = naming_(owner_, host ? host : "");
    }
    for (int tries = 0; tries < kMaxAlternatives; ++tries) {
        const int result = lib_->avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), kServiceType,
            nullptr, nullptr, port_, txt);
        if (result != AVAHI_ERR_COLLISION) {
            added_ = result == 0 && lib_->avahi_entry_group_commit(group_) == 0;
            if (added_)
                testhooks::testTrace("announcing", name_);
            break;
        }
        // Another service of this host holds the name already.
        char* alternative = lib_->avahi_alternative_service_name(name_.c_str());
        name_ = alternative;
        lib_->avahi_free(alternative);
    }
    lib_->avahi_string_list_free(txt);
}

void AvahiDiscovery::onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data)
{
    auto* self = static_cast<AvahiDiscovery*>(data);
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
        testhooks::testTrace("announced", self->name_);
    if (state != AVAHI_ENTRY_GROUP_COLLISION || group != self->group_)
        return;
    // A host on the network has our name: take the daemon's alternative.
    char* alternative = self->lib_->avahi_alternative_service_name(self->name_.c_str());
    self->name_ = alternative;
    self->lib_->avahi_free(alternative);
    self->added_ = false;
    if (self->wanted_)
        self->publishNow(self->client_);
}

// ---- browsing

void AvahiDiscovery::browse(BrowseListener* listener)
{
    stopBrowser();
    listener_ = listener;
    if (listener_ && running_)
        startBrowser(client_);
}

std::vector<std::string> AvahiDiscovery::ownAddresses() const { return machineAddresses(); }

void AvahiDiscovery::startBrowser(AvahiClient* client)
{
    stopBrowser();
    machine_ = machineAddresses();
    // IPv4 only: the game client speaks IPv4, and a service seen over IPv6
    // would only be listed twice.
    browser_ = lib_->avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, kServiceType,
                                               nullptr, AvahiLookupFlags(0), &AvahiDiscovery::onBrowse, this);
}

void AvahiDiscovery::stopBrowser()
{
    for (auto& [key, r] : resolving_) {
        if (r->resolver)
            lib_->avahi_service_resolver_free(r->resolver);
    }
    resolving_.clear();
    waiting_.clear();
    open_ = 0;
    unanswered_ = 0;
    if (browser_) {
        lib_->avahi_service_browser_free(browser_);
        browser_ = nullptr;
    }
}

void AvahiDiscovery::schedule()
{
    if (scheduled_ || waiting_.empty() || open_ >= kMaxOpenResolvers || unanswered_ >= kMaxUnanswered)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, &context_, [this] { startWaiting(); });
}

void AvahiDiscovery::startWaiting()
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
        r.resolver = lib_->avahi_service_resolver_new(client_, key.interface, r.protocol, key.name.c_str(),
                                                      kServiceType, r.domain.c_str(), AVAHI_PROTO_INET,
                                                      AvahiLookupFlags(0), &AvahiDiscovery::onResolve, &r);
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

void AvahiDiscovery::answered(Resolving& r)
{
    if (r.resolver && !r.answered) {
        r.answered = true;
        --unanswered_;
        schedule();
    }
}

void AvahiDiscovery::closeResolver(Resolving& r, Resolving::State state)
{
    answered(r);
    if (r.resolver) {
        lib_->avahi_service_resolver_free(r.resolver);
        r.resolver = nullptr;
        --open_;
    }
    r.state = state;
    schedule();
}

void AvahiDiscovery::onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                              AvahiBrowserEvent event, const char* name, const char*, const char* domain,
                              AvahiLookupResultFlags flags, void* data)
{
    auto* self = static_cast<AvahiDiscovery*>(data);
    if (!name || !self->listener_)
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
        self->listener_->gone(key);
    }
}

void AvahiDiscovery::onResolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                               const char*, const char*, const char*, const char*, const AvahiAddress* address,
                               uint16_t, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
{
    auto* r = static_cast<Resolving*>(data);
    AvahiDiscovery* self = r->self;
    if (!self->listener_)
        return;
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address->data.ipv4.address, text, sizeof text);
        self->answered(*r);
        self->listener_->found(Sighting{r->key, text, txtSaysPlaying(txtStrings(txt)), r->ourOwn});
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
    self->listener_->gone(key);
}

std::unique_ptr<Discovery> makeDiscovery(InstanceNaming naming)
{
    return std::make_unique<AvahiDiscovery>(std::move(naming));
}

}  // namespace vexmoor::lan
