#pragma once

#include "connection/Listener.h"
#include "game/Feedback.h"
#include "link/Connection.h"
#include "link/LinkEvents.h"
#include "link/Outbox.h"

#include <cstdint>
#include <string>

namespace vexmoor::link {

// The hosting side: the game server on its port and the one partner it
// serves at a time. A second partner who connects meanwhile is closed at
// once, with nothing written to it; one who comes while the last is still
// leaving (its last lines being handed on) waits for that to end.
// Everything runs on the UI thread, in the order the network brings it.
class HostSide {
public:
    HostSide(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, std::uint16_t port);
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // Listen for a partner. When the port cannot be bound the window is
    // told why and nothing claims to listen.
    void listen();
    // A partner who came another way (through a relay) is served as one
    // who connected here is, unless one is linked already: then it is
    // closed with nothing written, and false returned.
    bool welcome(connection::ByteStreamPtr partner);
    // The user starts to join: no longer hosting, not listening, and a
    // partner connected here is dropped.
    void yieldToJoining();
    // Stops listening and drops the partner, whose leaving has been told by
    // the time this returns.
    void deactivate();

    bool hosting() const { return hosting_; }
    bool active() const { return listener_.isListening(); }
    std::uint16_t port() const { return listener_.serverPort(); }
    // The connected partner's address; empty while there is none.
    const std::string& partner() const { return partner_; }
    // The latest partner's link; null before the first.
    const Connection* partnerLink() const { return partnerLink_.get(); }

private:
    void take(connection::ByteStreamPtr stream);
    void serve(connection::ByteStreamPtr stream);
    void partnerArrived(const std::string& address);
    void partnerEnded(Connection::End end, const std::string& reason);
    void partnerLeft(const LinkEnd& end);

    LinkEvents& events_;
    game::Feedback& feedback_;
    Outbox& outbox_;
    const std::uint16_t listenPort_;
    bool hosting_ = false;  // a partner has connected since the player last joined
    std::string partner_;
    connection::Listener listener_;
    ConnectionPtr partnerLink_;
    connection::ByteStreamPtr nextPartner_;  // come while the last was leaving
};

}  // namespace vexmoor::link
