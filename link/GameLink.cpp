/*
 * Steers the two halves of a game link, one that joins a partner and one that hosts, and holds no
 * link state itself. Starting one side first makes the other give way, and the ending calls differ
 * in which side they disconnect and what they tell the window. Queries are passed on to the side
 * that knows.
 */
#include "link/GameLink.h"
#include "link/HostSide.h"
#include "link/JoinSide.h"
#include "net/PartnerAddress.h"

namespace vexmoor::link {

GameLink::GameLink(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, LinkConfig config)
    : events_(events), outbox_(outbox),
      join_(std::make_unique<JoinSide>(events, feedback, outbox, config.connectPort, config.hostFile)),
      host_(std::make_unique<HostSide>(events, feedback, outbox, config.listenPort))
{
}

// Defined here because the unique_ptr members need JoinSide and HostSide complete to delete them.
GameLink::~GameLink()
{
    close();
}

void GameLink::listen()
{
    join_->abandonAttempt();
    host_->listen();
}

void GameLink::connectToPartner()
{
    host_->yieldToJoining();
    join_->join();
}

bool GameLink::welcomePartner(connection::ByteStreamPtr partner)
{
    return host_->welcome(std::move(partner));
}

void GameLink::joinThrough(connection::ByteStreamPtr partner)
{
    host_->yieldToJoining();
    join_->joinThrough(std::move(partner));
}

void GameLink::breakLink()
{
    events_.setSideChatActive(true);
    events_.setStatus(game::Status::Listening);
    // Tested before deactivate(), so it sees the hosting side as it stood.
    if (!host_->hosting())
        join_->disconnect();
    host_->deactivate();
    outbox_.discard();
}

void GameLink::endForExit()
{
    events_.setSideChatActive(false);
    if (!host_->hosting())
        join_->disconnect();
    host_->deactivate();
    // Reached while hosting too, when the disconnect above is skipped.
    join_->close();
}

void GameLink::endForDialog()
{
    // Depends on active(), not hosting() as in breakLink() and endForExit().
    if (!host_->active())
        join_->disconnect();
    host_->deactivate();
}

void GameLink::close()
{
    join_->close();
    host_->deactivate();
}

bool GameLink::hosting() const { return host_->hosting(); }
bool GameLink::serverActive() const { return host_->active(); }
bool GameLink::clientConnected() const { return join_->connected(); }
bool GameLink::connecting() const { return join_->connecting(); }
std::uint16_t GameLink::listenPort() const { return host_->port(); }
const Connection* GameLink::hostedLink() const { return host_->partnerLink(); }
const Connection* GameLink::joinedLink() const { return join_->link(); }
void GameLink::setConnectBound(std::chrono::milliseconds bound) { join_->setConnectBound(bound); }

std::string GameLink::partnerAddress() const
{
    // The hosted partner takes precedence, even over a joined link.
    if (!host_->partner().empty())
        return host_->partner();
    // The chat has a port of its own: the port typed for the game is not its.
    if (join_->connected())
        return net::partnerHost(join_->host());
    return net::partnerHost(join_->rememberedAddress());
}

}  // namespace vexmoor::link
