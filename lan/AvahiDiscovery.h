#pragma once

#include "lan/AvahiLibrary.h"
#include "lan/Discovery.h"
#include "glue/QtAvahiPoll.h"

#include <QObject>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor::lan {

// Publishing and browsing through the desktop's avahi-daemon, over D-Bus,
// on the UI thread (QtAvahiPoll). Without the client library, D-Bus or the
// daemon it is quietly unavailable (one line on stderr); when the daemon
// starts again, the announcement and a running browse come back by
// themselves.
class AvahiDiscovery final : public Discovery {
public:
    explicit AvahiDiscovery(InstanceNaming naming);
    ~AvahiDiscovery() override;

    bool available() const override { return running_; }
    void publish(const std::string& owner, std::uint16_t port, bool playing) override;
    void withdraw() override;
    std::string publishedName() const override { return name_; }
    std::vector<std::string> ownAddresses() const override;
    void browse(BrowseListener* listener) override;

private:
    // A service the browser reported, from the browser's word to the
    // resolver's last.
    struct Resolving {
        enum State { Waiting, Open, Settled, Failed };
        AvahiDiscovery* self;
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
    void publishNow(AvahiClient* client);
    void startBrowser(AvahiClient* client);
    void stopBrowser();
    void schedule();
    void startWaiting();
    void answered(Resolving& r);
    void closeResolver(Resolving& r, Resolving::State state);

    static void onClient(AvahiClient* client, AvahiClientState state, void* self);
    static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                         AvahiLookupResultFlags flags, void* self);
    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char* host, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                          AvahiLookupResultFlags flags, void* resolving);

    const AvahiLibrary* lib_ = nullptr;
    glue::QtAvahiPoll poll_;
    QObject context_;  // deferred work and retries run in its name
    AvahiClient* client_ = nullptr;
    int retryMs_ = 0;  // the wait before the last try for a system bus
    bool running_ = false;

    // The announcement.
    bool wanted_ = false;
    const InstanceNaming naming_;
    std::string owner_;
    std::uint16_t port_ = 0;
    bool playing_ = false;
    std::string name_;  // the daemon's alternative after a collision
    AvahiEntryGroup* group_ = nullptr;
    bool added_ = false;

    // Browsing.
    BrowseListener* listener_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<SightingKey, std::unique_ptr<Resolving>> resolving_;
    std::deque<SightingKey> waiting_;  // in the order the browser saw them
    int open_ = 0;                     // resolvers open now
    int unanswered_ = 0;               // of those, the ones that have not reported yet
    bool scheduled_ = false;           // startWaiting() is queued
    std::vector<std::string> machine_; // this machine's addresses, read when browsing starts
};

}  // namespace vexmoor::lan
