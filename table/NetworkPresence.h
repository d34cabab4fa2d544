#pragma once

#include "lan/Discovery.h"
#include "table/QueuedCalls.h"
#include "table/RememberedChoices.h"
#include "wan/InternetReach.h"
#include "wan/Reach.h"
#include "wan/Router.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexmoor::lan {
class Announcement;
}

namespace vexmoor::table {

// This copy as others find it: announced on the local network under the
// player's name while its game server listens (playing while a partner is
// linked), and its listening ports mapped on the home router while the
// player wants it reachable from the internet. It remembers the player's
// name and switch as they are chosen.
class NetworkPresence {
public:
    // What is listening now, as the owner tells it after every change.
    struct Listening {
        bool gameServer = false;
        std::uint16_t gamePort = 0;
        bool playing = false;
        std::uint16_t chatPort = 0;  // 0: the side chat's listener is off
    };
    // Where the copy can be reached from the internet, and the switch.
    using ShowReach = std::function<void(const wan::ReachView& reach, bool switchedOn)>;
    using MakeRouter = std::function<std::unique_ptr<wan::Router>()>;

    // `loginName` is announced while the player set none; without
    // `makeRouter` no router is asked and no reach is ever shown. The
    // router's news is shown on `context`'s thread.
    NetworkPresence(QObject& context, std::unique_ptr<lan::Discovery> discovery, std::string loginName,
                    const Choices& choices, RememberedChoices& store, const MakeRouter& makeRouter,
                    wan::ReachConfig reach, ShowReach showReach);
    ~NetworkPresence();
    NetworkPresence(const NetworkPresence&) = delete;
    NetworkPresence& operator=(const NetworkPresence&) = delete;

    void follow(const Listening& now);
    // Nothing is announced or mapped from now on: the window is closing.
    void close();

    // False, and nothing changed, for a name that cannot be announced; ""
    // for the login name.
    bool setPlayerName(const std::string& typed);
    std::string playerName() const;  // the one in use
    void setInternetWanted(bool wanted);
    bool internetWanted() const { return internetWanted_; }
    // Tells the reach as it stands (at start: whether the router is asked).
    void showReach();

    lan::Discovery& discovery() { return *discovery_; }

private:
    void reachChanged(const wan::ReachView& reach);

    std::unique_ptr<lan::Discovery> discovery_;
    std::unique_ptr<lan::Announcement> announcement_;
    const std::string loginName_;
    std::string playerName_;  // the name the player set, if any
    RememberedChoices& store_;
    QueuedCalls queued_;
    const ShowReach showReach_;
    bool internetWanted_ = false;
    bool closed_ = false;
    Listening listening_;
    wan::ReachView reach_;
    // Last, so that its thread stops before what it reports to goes.
    std::unique_ptr<wan::InternetReach> internet_;
};

}  // namespace vexmoor::table
