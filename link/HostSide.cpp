/*
 * Hosts one partner at a time and reports each stage of the link through events_ and feedback_.
 * Streams come in from the listener through take() or from another route through welcome(), and
 * both lead to serve(), which builds the Connection and announces the partner before sending
 * starts. When the Connection reports its end, partnerEnded() tells of the leaving and then serves
 * a newcomer kept in nextPartner_.
 */
#include "link/HostSide.h"

#include "connection/Stream.h"

#include "net/SystemError.h"

namespace vexmoor::link {

HostSide::HostSide(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, std::uint16_t port)
    : events_(events), feedback_(feedback), outbox_(outbox), listenPort_(port)
{
    listener_.handOverTo([this](connection::StreamPtr client) { take(std::move(client)); });
}

void HostSide::listen()
{
    events_.setStatus(game::Status::Listening);
    if (!listener_.isListening() && !listener_.listen(QString(), listenPort_)) {
        events_.setStatus(game::Status::ListenFailed);
        events_.setServerListening(false);
        events_.showProblem({Problem::Kind::CannotListen, net::systemErrorText(listener_.systemError()), listenPort_});
        return;
    }
    events_.setServerListening(true);
}

void HostSide::yieldToJoining()
{
    // Cleared first, so a handler that runs during the teardown already sees hosting() as false.
    hosting_ = false;
    deactivate();
    events_.setServerListening(false);
}

void HostSide::deactivate()
{
    listener_.close();
    // Left in place, a waiting newcomer would be served when some later partner ends.
    nextPartner_.reset();
    if (partnerLink_ && !partnerLink_->ended()) {
        partnerLink_->close();
        partnerLeft({LinkEnd::How::EndedHere, {}});
    }
    partnerLink_.reset();
}

bool HostSide::welcome(connection::ByteStreamPtr partner)
{
    // Stricter than take(): a partner still leaving also counts as linked here, and the refused
    // stream goes with the parameter.
    if (partnerLink_ && !partnerLink_->ended())
        return false;
    serve(std::move(partner));
    return true;
}

void HostSide::take(connection::ByteStreamPtr stream)
{
    // With A still leaving, B is kept in nextPartner_ and a third, C, is dropped on return.
    if (partnerLink_ && !partnerLink_->ended()) {
        // One partner at a time: the newcomer goes with nothing written,
        // unless the last one is only leaving still.
        if (!partnerLink_->open() && !nextPartner_)
            nextPartner_ = std::move(stream);
        return;
    }
    serve(std::move(stream));
}

void HostSide::serve(connection::ByteStreamPtr stream)
{
    partnerLink_ = ConnectionPtr(new Connection(
        std::move(stream), outbox_,
        {[this](const std::string& line) { events_.applyLine(line); },
         [this](Connection::End end, const std::string& reason) { partnerEnded(end, reason); }}));
    partnerArrived(partnerLink_->peerAddress());
    // The new game may have posted "C": it goes first, before anything
    // pending from earlier could. A window handler may have ended the link
    // meanwhile.
    if (partnerLink_)
        partnerLink_->startSending();
    events_.linkChanged();
}

void HostSide::partnerArrived(const std::string& address)
{
    // Only the window is told this; listener_ stays open, so active() is unchanged and newcomers
    // still reach take().
    events_.setServerListening(false);
    hosting_ = true;
    partner_ = address;
    events_.setStatus(game::Status::ConnectedTo, address);
    events_.linkUp(LinkSide::Hosted, address);
    feedback_.playLinkSound(game::LinkSound::Connect);
    events_.hostedPartnerArrived();
}

void HostSide::partnerEnded(Connection::End end, const std::string& reason)
{
    if (end == Connection::End::Failed) {
        events_.setStatus(game::Status::InternalError);
        events_.showProblem({Problem::Kind::HostingError, reason});
    }
    // A partner who stopped answering has left, as one who closed: that
    // is no failure of this side's.
    if (end == Connection::End::Failed)
        partnerLeft({LinkEnd::How::Failed, reason});
    else if (end == Connection::End::Vanished)
        partnerLeft({LinkEnd::How::Vanished, reason});
    else
        partnerLeft({LinkEnd::How::ClosedByPartner, {}});
    events_.linkChanged();
    // Tested after linkChanged(), so a handler that called deactivate() there has emptied
    // nextPartner_ and nobody is served.
    if (nextPartner_) {
        partnerLink_.reset();
        serve(std::move(nextPartner_));
    }
}

void HostSide::partnerLeft(const LinkEnd& end)
{
    // Emptied before the events go out, so their handlers find no partner(); hosting_ stays true
    // until yieldToJoining().
    partner_.clear();
    events_.setStatus(game::Status::Listening);
    feedback_.playLinkSound(game::LinkSound::Disconnect);
    events_.linkDown(LinkSide::Hosted, end);
}

}  // namespace vexmoor::link
