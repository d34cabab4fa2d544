#pragma once

#include "connection/ByteStream.h"
#include "game/Feedback.h"
#include "link/LinkEvents.h"
#include "link/Outbox.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vexmoor::link {

class Connection;
class HostSide;
class JoinSide;

// The game's port: a bare address means this one.
inline constexpr std::uint16_t kGamePort = 1200;

struct LinkConfig {
    std::uint16_t listenPort = kGamePort;   // the game server; 0 picks a free port (tests)
    std::uint16_t connectPort = kGamePort;  // the partner's game server
    std::string hostFile = "host.txt"; // the address entered last
};

// The game link of one window: the hosting side and the joining side, and
// the menu handlers that use them. Runs on the UI thread, event-driven:
// no call waits for the network.
class GameLink {
public:
    GameLink(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, LinkConfig config = {});
    ~GameLink();
    GameLink(const GameLink&) = delete;
    GameLink& operator=(const GameLink&) = delete;

    // "&Luisteren": the game server listens for a partner; an attempt to
    // connect under way is abandoned.
    void listen();
    // "&Verbinden...": stop listening, ask for the address and start
    // connecting to it.
    void connectToPartner();
    // A partner met through a relay: as the host, served as one who
    // connected (false, and the connection closed, when one is linked
    // already); as the guest, linked as after "Verbinden..." with the code
    // typed.
    bool welcomePartner(connection::ByteStreamPtr partner);
    void joinThrough(connection::ByteStreamPtr partner);
    // "Verbinding ver&breken": end the link and open the side-chat listener.
    void breakLink();
    // "&Afsluiten": everything but closing the window.
    void endForExit();
    // A dialog of the window took the focus from it: the link ends.
    void endForDialog();
    // Ends both sides without a word, for an owner that must be rid of the
    // link before it goes itself: a closed window lives on until the
    // program ends, and nothing of the link may outlive the closing.
    void close();

    bool hosting() const;  // a partner has connected since the player last joined
    bool serverActive() const;
    bool clientConnected() const;
    bool connecting() const;  // an attempt to join is under way
    std::uint16_t listenPort() const;  // the bound port, once listening
    // Whom the side chat talks to: the connected partner's host (the
    // hosted one first), else the host remembered in host.txt, each without
    // a port typed for the game; empty when there is neither.
    std::string partnerAddress() const;
    // The links as they stand, for tests: the latest hosted partner's and
    // the joined one's (null when there is none).
    const Connection* hostedLink() const;
    const Connection* joinedLink() const;
    // How long an attempt to join may take in all; tests shorten it.
    void setConnectBound(std::chrono::milliseconds bound);

private:
    LinkEvents& events_;
    Outbox& outbox_;
    std::unique_ptr<JoinSide> join_;
    std::unique_ptr<HostSide> host_;
};

}  // namespace vexmoor::link
