// The table's part of meeting a partner at a relay by game code: the
// host's invitation, the guest's code typed where an address goes, and
// what the meeting comes to.
#include "table/GameTable.h"

#include "chat/ChatClient.h"
#include "chat/ServerSocket.h"
#include "relay/GameCode.h"
#include "relay/RelayMeeting.h"
#include "relay/RelayStream.h"

namespace vexmoor::table {

// The host makes the code and waits at the relay; its game server listens
// as ever, so a partner may still come the direct way.
void GameTable::inviteViaRelay()
{
    if (!relay_) {
        view_.showRelayProblem(RelayProblem::NoRelay, {});
        return;
    }
    endComputerGame();
    abandonMeeting();
    link_->listen();
    const std::string code = relay::makeGameCode();
    meetAtRelay(*relay::parseGameCode(code), relay::Role::Host, code);
    view_.showInvitation(code);
    update();
}

void GameTable::cancelInvitation()
{
    if (meetingAs_ == relay::Role::Host)
        abandonMeeting();
    update();
}

// The guest typed a code where an address goes. The link has stopped
// listening and ended what was joined; the meeting is its attempt.
bool GameTable::meetElsewhere(const std::string& typed)
{
    const std::optional<std::string> letters = relay::parseGameCode(typed);
    if (!letters)
        return false;
    if (!relay_) {
        view_.showRelayProblem(RelayProblem::NoRelay, {});
        return true;
    }
    meetAtRelay(*letters, relay::Role::Guest, typed);
    view_.showStatus(game::Status::Connecting, typed);
    return true;
}

void GameTable::meetAtRelay(const std::string& letters, relay::Role role, const std::string& shownAs)
{
    meetingAs_ = role;
    meetingCode_ = shownAs;
    meeting_->meet(QString::fromStdString(relay_->host), relay_->port, letters, role);
}

// Both channels are paired: the game's is the partner's link, come as to
// the game server or joined as after "Verbinden..."; the chat's carries
// the side chat both ways.
void GameTable::metAtRelay(relay::RelayStream* game, relay::RelayStream* chat)
{
    relay::RelayStreamPtr gameStream(game);
    relay::RelayStreamPtr chatStream(chat);
    const relay::Role role = meetingAs_.value_or(relay::Role::Host);
    meetingAs_.reset();
    gameStream->setPeerName(meetingCode_);
    chatStream->setPeerName(meetingCode_);
    if (role == relay::Role::Host) {
        view_.invitationEnded();
        // One partner at a time: one who came the direct way meanwhile
        // stays, and this one is sent away.
        if (!link_->welcomePartner(std::move(gameStream))) {
            update();
            return;
        }
    } else {
        endComputerGame();
        link_->joinThrough(std::move(gameStream));
    }
    chatClient_->sendThrough(chatListener_->welcome(std::move(chatStream)));
    update();
}

void GameTable::relayFailed(relay::RelayFailure failure, const QString& reason)
{
    const relay::Role role = meetingAs_.value_or(relay::Role::Host);
    meetingAs_.reset();
    RelayProblem problem = RelayProblem::Unreachable;
    switch (failure) {
    case relay::RelayFailure::Unreachable: problem = RelayProblem::Unreachable; break;
    case relay::RelayFailure::Refused: problem = RelayProblem::Refused; break;
    case relay::RelayFailure::Closed: problem = RelayProblem::Closed; break;
    case relay::RelayFailure::NoPartner:
        problem = role == relay::Role::Host ? RelayProblem::Expired : RelayProblem::WrongCode;
        break;
    }
    if (role == relay::Role::Host)
        view_.invitationEnded();
    else
        view_.showStatus(game::Status::Listening, {});
    view_.showRelayProblem(problem, reason.toStdString());
    update();
}

void GameTable::abandonJoiningMeeting()
{
    if (meetingAs_ == relay::Role::Guest)
        abandonMeeting();
}

// Nothing more comes of the meeting; the player is shown it has ended.
void GameTable::abandonMeeting()
{
    if (!meetingAs_)
        return;
    const relay::Role role = *meetingAs_;
    meetingAs_.reset();
    meeting_->abandon();
    if (role == relay::Role::Host)
        view_.invitationEnded();
    else
        view_.showStatus(game::Status::Listening, {});
}

}  // namespace vexmoor::table
