#pragma once

#include "lan/AvahiLibrary.h"
#include "lan/AvahiReports.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor::lan {

// Browsing for the other copies: the daemon's service browser and a
// resolver for each service it reports, opened only a few at a time so that
// a neighbour with hundreds of services neither keeps this thread waiting
// nor uses up what the daemon grants one client. On the Avahi thread, for
// the AvahiSession, which tells it when the client runs and when it is gone.
class AvahiBrowser {
public:
    AvahiBrowser(const AvahiLibrary& lib, AvahiReports& reports);
    AvahiBrowser(const AvahiBrowser&) = delete;
    AvahiBrowser& operator=(const AvahiBrowser&) = delete;

    // The browse wanted (0 for none); started at once through `running`,
    // the client when it runs (else nullptr: once it runs).
    void browse(std::uint64_t number, AvahiClient* running);
    // The client runs (again): a browse wanted starts afresh.
    void clientRunning(AvahiClient* client);
    // The client is about to be freed: the browser and its resolvers go
    // first, the browse wanted stays for the next client.
    void clientGone() { stopBrowser(); }
    // Nothing more is reported, and everything is freed.
    void end();

    // Opens the next few resolvers that wait; between two turns of the loop.
    void afterTurn();
    // Whether afterTurn() has more to do at once.
    bool busy() const { return scheduled_; }

private:
    // A service the browser reported, from the browser's word to the
    // resolver's last.
    struct Resolving {
        enum State { Waiting, Open, Settled, Failed };
        AvahiBrowser* self;
        SightingKey key;
        AvahiProtocol protocol;
        std::string domain;
        bool ourOwn;
        State state = Waiting;
        AvahiServiceResolver* resolver = nullptr;
        bool answered = false;  // its resolver has reported once
    };

    void startBrowser(AvahiClient* client);
    void stopBrowser();
    void schedule();
    void startWaiting();
    void answered(Resolving& r);
    void closeResolver(Resolving& r, Resolving::State state);

    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                         AvahiLookupResultFlags flags, void* self);
    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char* host, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                          AvahiLookupResultFlags flags, void* resolving);

    const AvahiLibrary& lib_;
    AvahiReports& reports_;
    std::uint64_t browse_ = 0;  // the browse wanted, 0 for none
    AvahiServiceBrowser* browser_ = nullptr;
    AvahiClient* client_ = nullptr;  // the one browser_ was made on
    std::map<SightingKey, std::unique_ptr<Resolving>> resolving_;
    std::deque<SightingKey> waiting_;  // in the order the browser saw them
    int open_ = 0;                     // resolvers open now
    int unanswered_ = 0;               // of those, the ones that have not reported yet
    bool scheduled_ = false;           // startWaiting() runs after this turn
    std::vector<std::string> machine_; // this machine's addresses, read when browsing starts
};

}  // namespace vexmoor::lan
