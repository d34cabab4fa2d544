/*
 * Takes a game code to a pair of relay streams, or to a told end. Both the host's and the guest's
 * way in pass through meet(), which notes the role and the code as shown before the RelayMeeting
 * starts; its answer returns through onMet() or onFailed(). A set meetingAs_ is the mark of a
 * meeting under way, so every ending clears it before Events hears of it.
 */
#include "table/RelayInvitation.h"

#include "relay/GameCode.h"
#include "relay/RelayMeeting.h"

namespace vexmoor::table {

RelayInvitation::RelayInvitation(std::optional<net::PartnerAddress> relay,
                                 std::chrono::milliseconds partnerBound, Events& events)
    : relay_(std::move(relay)), events_(events),
      meeting_(std::make_unique<relay::RelayMeeting>())
{
    meeting_->setPartnerBound(partnerBound);
    meeting_->handOverTo(
        [this](relay::RelayStreamPtr game, relay::RelayStreamPtr chat) { onMet(std::move(game), std::move(chat)); });
    // The meeting is both sender and context, so the connection goes when it does and the captured
    // `this` outlives it.
    QObject::connect(meeting_.get(), &relay::RelayMeeting::failed, meeting_.get(),
                     [this](relay::RelayFailure failure, const QString& reason) { onFailed(failure, reason); });
}

RelayInvitation::~RelayInvitation() = default;

void RelayInvitation::setRelay(std::optional<net::PartnerAddress> relay)
{
    // Setting the same relay again leaves an open invitation standing.
    if (relay == relay_)
        return;
    abandon();
    relay_ = std::move(relay);
}

std::optional<std::string> RelayInvitation::invite()
{
    if (!relay_) {
        events_.relayFailed(relay::Role::Host, RelayProblem::NoRelay, {});
        return std::nullopt;
    }
    abandon();
    const std::string code = relay::makeGameCode();
    // The unchecked dereference relies on parseGameCode accepting whatever makeGameCode makes.
    meet(*relay::parseGameCode(code), relay::Role::Host, code);
    return code;
}

bool RelayInvitation::meetByCode(const std::string& typed)
{
    const std::optional<std::string> letters = relay::parseGameCode(typed);
    if (!letters)
        return false;
    if (!relay_)
        events_.relayFailed(relay::Role::Guest, RelayProblem::NoRelay, {});
    else
        meet(*letters, relay::Role::Guest, typed);
    // True even with no relay set: the text was a code, and the failure has already been told.
    return true;
}

void RelayInvitation::meet(const std::string& letters, relay::Role role, const std::string& shownAs)
{
    meetingAs_ = role;
    shownAs_ = shownAs;
    meeting_->meet(QString::fromStdString(relay_->host), relay_->port, letters, role);
}

void RelayInvitation::abandon()
{
    if (!meetingAs_)
        return;
    // Copied first, because close() clears meetingAs_.
    const relay::Role role = *meetingAs_;
    close();
    events_.relayAbandoned(role);
}

void RelayInvitation::abandonJoining()
{
    if (meetingAs_ == relay::Role::Guest)
        abandon();
}

void RelayInvitation::close()
{
    meetingAs_.reset();
    meeting_->abandon();
}

void RelayInvitation::onMet(relay::RelayStreamPtr game, relay::RelayStreamPtr chat)
{
    const relay::Role role = meetingAs_.value_or(relay::Role::Host);
    meetingAs_.reset();
    // Named before the streams are moved on to the receiver.
    game->setPeerName(shownAs_);
    chat->setPeerName(shownAs_);
    events_.metAtRelay(role, std::move(game), std::move(chat));
}

void RelayInvitation::onFailed(relay::RelayFailure failure, const QString& reason)
{
    const relay::Role role = meetingAs_.value_or(relay::Role::Host);
    meetingAs_.reset();
    RelayProblem problem = RelayProblem::Unreachable;
    switch (failure) {
    case relay::RelayFailure::Unreachable: problem = RelayProblem::Unreachable; break;
    case relay::RelayFailure::Refused: problem = RelayProblem::Refused; break;
    case relay::RelayFailure::Closed: problem = RelayProblem::Closed; break;
    case relay::RelayFailure::Faulty: problem = RelayProblem::Faulty; break;
    case relay::RelayFailure::NoPartner:
        // The same failure reads differently by role: NoPartner tells a host Expired, a guest
        // WrongCode.
        problem = role == relay::Role::Host ? RelayProblem::Expired : RelayProblem::WrongCode;
        break;
    }
    events_.relayFailed(role, problem, reason.toStdString());
}

}  // namespace vexmoor::table
