#pragma once

#include "glue/RetryDelay.h"
#include "lan/AvahiBrowser.h"
#include "lan/AvahiInbox.h"
#include "lan/AvahiLibrary.h"
#include "lan/AvahiPublisher.h"
#include "lan/AvahiReports.h"
#include "lan/Discovery.h"

#include <string>

namespace vexmoor::lan {

// Says once per program run, on stderr, why partners are not looked for.
void reportNoSearch(const std::string& why);

// The connection to the avahi-daemon and all that hangs on it: the client,
// made anew when the daemon went and looked for again now and then while a
// system bus is missing; this copy's announcement (AvahiPublisher) and the
// browse with its resolvers (AvahiBrowser) on it. It lives on the Avahi
// thread and only there: every call into libavahi-client is made from it,
// through the loop `poll` (which that thread runs), and many of them are
// D-Bus round trips that wait for the daemon. What it learns goes out
// through `AvahiReports`, on the same thread.
//
// Without D-Bus or the daemon it is quietly unavailable (one line on
// stderr per program run); when the daemon starts again, the announcement
// and a running browse come back by themselves.
class AvahiSession {
public:
    AvahiSession(const AvahiLibrary& lib, const AvahiPoll* poll, InstanceNaming naming, AvahiReports& reports);
    ~AvahiSession();  // frees everything, children first, the client last
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    // Brings the announcement and the browse up to date with `wanted`.
    void want(const Wanted& wanted);
    // Work left for between two turns of the loop: a client to make anew
    // after the daemon went, and the next few resolvers to open.
    void afterTurn();
    // Whether afterTurn() has more to do at once (more resolvers may open).
    bool busy() const { return browser_.busy(); }

private:
    void connectDaemon();
    void dropDaemon();
    void onRunning(AvahiClient* client);
    void unavailable(const std::string& why);
    AvahiClient* running() const { return running_ ? client_ : nullptr; }

    static void onClient(AvahiClient* client, AvahiClientState state, void* self);
    static void onRetry(AvahiTimeout* timeout, void* self);

    const AvahiLibrary& lib_;
    const AvahiPoll* const poll_;
    AvahiReports& reports_;
    AvahiClient* client_ = nullptr;
    AvahiTimeout* retry_ = nullptr;  // armed while a system bus is missing
    // How often to look for a system bus that was missing: soon at first,
    // then ever more rarely.
    glue::RetryDelay retryDelay_{10 * 1000};
    bool reconnect_ = false;  // the daemon went: a new client after this turn
    bool running_ = false;
    AvahiPublisher publisher_;
    AvahiBrowser browser_;
};

}  // namespace vexmoor::lan
