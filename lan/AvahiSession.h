#pragma once

#include "lan/AvahiInbox.h"
#include "lan/AvahiLibrary.h"
#include "lan/Discovery.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor::lan {

// Says once per program run, on stderr, why partners are not looked for.
void reportNoSearch(const std::string& why);

// The connection to the avahi-daemon and all that hangs on it: the client,
// the entry group that announces this copy, the browser and its
// resolvers. It lives on the Avahi thread and only there: every call into
// libavahi-client is made from it, through the loop `poll` (which that
// thread runs), and many of them are D-Bus round trips that wait for the
// daemon. What it learns goes out through `Reports`, on the same thread.
//
// Without D-Bus or the daemon it is quietly unavailable (one line on
// stderr per program run); when the daemon starts again, the announcement
// and a running browse come back by themselves.
class AvahiSession {
public:
    class Reports {
    public:
        virtual ~Reports() = default;
        // `browse` is the number of the browse that saw it.
        virtual void found(std::uint64_t browse, const Sighting& sighting) = 0;
        virtual void gone(std::uint64_t browse, const SightingKey& key) = 0;
        virtual void availabilityChanged(bool available) = 0;
        // The instance name announced now ("" before one is chosen).
        virtual void named(const std::string& name) = 0;
    };

    AvahiSession(const AvahiLibrary& lib, const AvahiPoll* poll, InstanceNaming naming, Reports& reports);
    ~AvahiSession();  // frees everything, children first, the client last
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    // Brings the announcement and the browse up to date with `wanted`.
    void want(const Wanted& wanted);
    // Work left for between two turns of the loop: a client to make anew
    // after the daemon went, and the next few resolvers to open.
    void afterTurn();
    // Whether afterTurn() has more to do at once (more resolvers may open).
    bool busy() const { return scheduled_; }

private:
    // A service the browser reported, from the browser's word to the
    // resolver's last.
    struct Resolving {
        enum State { Waiting, Open, Settled, Failed };
        AvahiSession* self;
        SightingKey key;
        AvahiProtocol protocol;
        std::string domain;
        bool ourOwn;
        State state = Waiting;
        AvahiServiceResolver* resolver = nullptr;
        bool answered = false;  // its resolver has reported once
    };

    void connectDaemon();
    void dropDaemon();
    void onRunning(AvahiClient* client);
    void unavailable(const std::string& why);
    void announce(const Offer& offer);
    void withdraw();
    void publishNow(AvahiClient* client);
    void setName(std::string name);
    void takeAlternativeName();
    void browse(std::uint64_t number);
    void startBrowser(AvahiClient* client);
    void stopBrowser();
    void schedule();
    void startWaiting();
    void answered(Resolving& r);
    void closeResolver(Resolving& r, Resolving::State state);

    static void onClient(AvahiClient* client, AvahiClientState state, void* self);
    static void onRetry(AvahiTimeout* timeout, void* self);
    static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                         AvahiLookupResultFlags flags, void* self);
    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char* host, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                          AvahiLookupResultFlags flags, void* resolving);

    const AvahiLibrary& lib_;
    const AvahiPoll* const poll_;
    const InstanceNaming naming_;
    Reports& reports_;
    AvahiClient* client_ = nullptr;
    AvahiTimeout* retry_ = nullptr;  // armed while a system bus is missing
    int retryMs_ = 0;                // the wait before the last try for one
    bool reconnect_ = false;         // the daemon went: a new client after this turn
    bool running_ = false;

    // The announcement.
    bool wanted_ = false;
    std::string owner_;
    std::uint16_t port_ = 0;
    bool playing_ = false;
    std::string name_;  // the daemon's alternative after a collision
    AvahiEntryGroup* group_ = nullptr;
    bool added_ = false;

    // Browsing.
    std::uint64_t browse_ = 0;  // the browse wanted, 0 for none
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<SightingKey, std::unique_ptr<Resolving>> resolving_;
    std::deque<SightingKey> waiting_;  // in the order the browser saw them
    int open_ = 0;                     // resolvers open now
    int unanswered_ = 0;               // of those, the ones that have not reported yet
    bool scheduled_ = false;           // startWaiting() runs after this turn
    std::vector<std::string> machine_; // this machine's addresses, read when browsing starts
};

}  // namespace vexmoor::lan
