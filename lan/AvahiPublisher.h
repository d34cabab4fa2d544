#pragma once

#include "lan/AvahiInbox.h"
#include "lan/AvahiLibrary.h"
#include "lan/AvahiReports.h"

#include <cstdint>
#include <string>

namespace vexmoor::lan {

// This copy's announcement in the daemon: the entry group that holds the
// service, its TXT (free or playing) brought up to date in place, and the
// instance name, which moves on to the daemon's alternative when another
// service has it. On the Avahi thread, for the AvahiSession, which tells it
// when the client runs and when it is gone.
class AvahiPublisher {
public:
    AvahiPublisher(const AvahiLibrary& lib, InstanceNaming naming, AvahiReports& reports);
    AvahiPublisher(const AvahiPublisher&) = delete;
    AvahiPublisher& operator=(const AvahiPublisher&) = delete;

    // Wants `offer` announced; at once through `running`, the client when
    // it runs (else nullptr: once it runs).
    void announce(const Offer& offer, AvahiClient* running);
    void withdraw();
    // The client runs: what is wanted and not yet added goes out.
    void clientRunning(AvahiClient* client);
    // The daemon is settling its host name: added again once it runs.
    void hostRenaming();
    // The client is about to be freed: its entry group goes first.
    void clientGone();

private:
    void publishNow(AvahiClient* client);
    void setName(std::string name);
    void takeAlternativeName();

    static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);

    const AvahiLibrary& lib_;
    const InstanceNaming naming_;
    AvahiReports& reports_;
    bool wanted_ = false;
    std::string owner_;
    std::uint16_t port_ = 0;
    bool playing_ = false;
    std::string name_;  // the daemon's alternative after a collision
    AvahiEntryGroup* group_ = nullptr;
    AvahiClient* groupClient_ = nullptr;  // the client group_ was made on
    bool added_ = false;
};

}  // namespace vexmoor::lan
