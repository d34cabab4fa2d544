#include "table/NetworkPresence.h"

#include "lan/Announcement.h"

namespace vexmoor::table {

NetworkPresence::NetworkPresence(QObject& context, std::unique_ptr<lan::Discovery> discovery,
                                 std::string loginName, const Choices& choices, RememberedChoices& store,
                                 const MakeRouter& makeRouter, wan::ReachConfig reach, ShowReach showReach)
    : discovery_(std::move(discovery)), loginName_(std::move(loginName)), playerName_(choices.playerName),
      store_(store), queued_(context), showReach_(std::move(showReach)),
      internetWanted_(choices.internetWanted)
{
    announcement_ = std::make_unique<lan::Announcement>(*discovery_, playerName());
    if (makeRouter) {
        internet_ = std::make_unique<wan::InternetReach>(
            std::move(reach),
            [this](const wan::ReachView& view) { queued_.post([this, view] { reachChanged(view); }); },
            makeRouter());
    }
}

NetworkPresence::~NetworkPresence() = default;

// The router maps the game server's port while it listens and the side
// chat's while its listener is on, unless the player switched it off.
void NetworkPresence::follow(const Listening& now)
{
    listening_ = now;
    announcement_->update(!closed_ && now.gameServer, now.gamePort, now.playing);
    if (!internet_)
        return;
    wan::WantedPorts ports;
    if (internetWanted_ && !closed_) {
        if (now.gameServer)
            ports.game = now.gamePort;
        ports.chat = now.chatPort;
    }
    internet_->want(ports);
}

// The router forgets the ports now; the program waits for it at its end.
void NetworkPresence::close()
{
    closed_ = true;
    discovery_->withdraw();
    follow(listening_);
}

bool NetworkPresence::setPlayerName(const std::string& typed)
{
    const std::optional<std::string> name = acceptablePlayerName(typed);
    if (!name)
        return false;
    // The login name typed back is no name of the player's own: it follows
    // the system's, as before any was set.
    const std::string chosen = *name == loginName_ ? std::string() : *name;
    if (chosen == playerName_)
        return true;
    playerName_ = chosen;
    store_.rememberPlayerName(playerName_);
    announcement_->setOwner(playerName());
    follow(listening_);
    return true;
}

std::string NetworkPresence::playerName() const
{
    return playerName_.empty() ? loginName_ : playerName_;
}

void NetworkPresence::setInternetWanted(bool wanted)
{
    internetWanted_ = wanted;
    store_.rememberInternetWanted(wanted);
    showReach();
    follow(listening_);
}

void NetworkPresence::showReach()
{
    if (internet_)
        showReach_(reach_, internetWanted_);
}

void NetworkPresence::reachChanged(const wan::ReachView& reach)
{
    reach_ = reach;
    showReach();
}

}  // namespace vexmoor::table
