#pragma once

#include "game/Feedback.h"
#include "link/Problem.h"

#include <optional>
#include <string>

namespace vexmoor::link {

// The two ways a partner is linked: he connected to this copy's game
// server (or met it through a relay as its host), or this copy joined him.
enum class LinkSide { Hosted, Joined };

// How a partner's link ended.
struct LinkEnd {
    enum class How {
        ClosedByPartner,  // between lines
        Failed,           // `reason`: the connection's error text
        Vanished,         // the partner stopped answering; `reason`: the system's words
        EndedHere,        // this copy ended it
    };
    How how = How::EndedHere;
    std::string reason;
};

// What the game link tells the table that owns it and asks of it, besides
// its status and the sounds (game::Feedback). Every call is made on the UI
// thread, the link's own home.
class LinkEvents : public game::StatusEvents {
public:
    virtual void setServerListening(bool listening) = 0;       // the game server listens for a partner
    virtual void joinedLinkEnded() = 0;                        // the joined link has ended: the system's beep
    virtual void showProblem(const Problem& problem) = 0;      // a message box; never waits for the user
    virtual void hostedPartnerArrived() = 0;                   // the board is cleared for a new game
    // A partner's link is up, and later gone: told once each, on every
    // path, whatever is shown or played on the way.
    virtual void linkUp(LinkSide side, const std::string& partner) = 0;
    virtual void linkDown(LinkSide side, const LinkEnd& end) = 0;
    virtual void applyLine(const std::string& text) = 0;       // a line the partner sent
    // The address dialog, offering `last` fully selected. nullopt on Cancel.
    virtual std::optional<std::string> askAddress(const std::string& last) = 0;
    // What was typed in the address dialog, when it is no address but a
    // way of meeting the partner that the owner knows (a game code): the
    // owner starts that meeting, and hands its connection over with
    // GameLink::joinThrough. False for an address.
    virtual bool meetElsewhere(const std::string& typed) = 0;
    virtual void setSideChatActive(bool active) = 0;           // the listener on port 1024
    // The network brought a change of the link (a partner came or went, an
    // attempt to connect ended): the owner shows where things stand.
    virtual void linkChanged() = 0;
};

}  // namespace vexmoor::link
