#include "link/JoinSide.h"

#include "link/HostFile.h"
#include "net/PartnerAddress.h"

namespace vexmoor::link {

JoinSide::JoinSide(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, std::uint16_t connectPort,
                   std::string hostFile)
    : events_(events), feedback_(feedback), outbox_(outbox), connectPort_(connectPort),
      hostFile_(std::move(hostFile))
{
    dialer_.handOverTo([this](connection::StreamPtr stream) { linkEstablished(std::move(stream)); });
    QObject::connect(&dialer_, &connection::Dialer::failed, &dialer_,
                     [this](connection::SocketError, const QString& reason) { attemptFailed(reason); });
}

std::string JoinSide::rememberedAddress() const
{
    if (hostFileStale_)
        return hostAddress_;
    return readHostFile(hostFile_).value_or(std::string());
}

void JoinSide::join()
{
    outbox_.discard();
    abandonAttempt();
    // A host file that could not take the address typed last holds an
    // older one, or none: what was typed is offered again instead.
    if (auto address = hostFileStale_ ? std::nullopt : readHostFile(hostFile_))
        hostAddress_ = *address;

    const auto answer = events_.askAddress(hostAddress_);
    if (!answer)
        return;
    hostAddress_ = *answer;
    if (!hostAddress_.empty())
        clientHost_ = hostAddress_;
    hostFileStale_ = !writeHostFile(hostFile_, hostAddress_);

    // In the window the dialog's focus change has ended an open link by
    // now; end it here too, so the new attempt starts from a closed client.
    disconnect();
    close();
    // A game code, say: the window meets the partner its own way.
    if (events_.meetElsewhere(clientHost_))
        return;
    // Text that is no address is not looked up: the box says what is wrong
    // with it, which the resolver's "Name or service not known" would not.
    const net::TypedAddress typed = net::readPartnerAddress(clientHost_, connectPort_);
    if (!typed.address) {
        events_.showProblem({Problem::Kind::CannotConnect, {}, 0, typed.fault});
        return;
    }
    const net::PartnerAddress& partner = *typed.address;
    events_.setStatus(game::Status::Connecting, clientHost_);
    // A name is looked up for IPv4 alone, as the game has always done; an
    // IPv6 address, which only a person who means IPv6 types, is taken as it is.
    dialer_.dial(QString::fromStdString(partner.host), partner.port, net::Family::IPv4);
}

void JoinSide::joinThrough(connection::ByteStreamPtr stream)
{
    abandonAttempt();
    close();
    linkEstablished(std::move(stream));
}

void JoinSide::linkEstablished(connection::ByteStreamPtr stream)
{
    link_ = ConnectionPtr(new Connection(std::move(stream), outbox_,
                                         {[this](const std::string& line) { events_.applyLine(line); },
                                          [this](Connection::End end, const std::string& reason) { linkEnded(end, reason); }}));
    events_.setStatus(game::Status::ConnectedTo, clientHost_);
    events_.linkUp(LinkSide::Joined, clientHost_);
    feedback_.playLinkSound(game::LinkSound::Connect);
    events_.setServerListening(false);
    outbox_.discard();
    // A window handler may have ended the link meanwhile.
    if (link_)
        link_->startSending();
    events_.linkChanged();
}

void JoinSide::attemptFailed(const QString& reason)
{
    events_.setStatus(game::Status::Listening);
    events_.showProblem({Problem::Kind::CannotConnect, reason.toStdString()});
    events_.linkChanged();
}

// From the far side the link ends with the system's beep when it closed
// between lines or the host stopped answering, and silently when it
// failed; either way the window's status stays as it was.
void JoinSide::linkEnded(Connection::End end, const std::string& reason)
{
    if (end == Connection::End::Closed) {
        events_.joinedLinkEnded();
        events_.linkDown(LinkSide::Joined, {LinkEnd::How::ClosedByPartner, {}});
    } else if (end == Connection::End::Vanished) {
        events_.joinedLinkEnded();
        events_.linkDown(LinkSide::Joined, {LinkEnd::How::Vanished, reason});
    } else {
        events_.linkDown(LinkSide::Joined, {LinkEnd::How::Failed, reason});
    }
    events_.linkChanged();
}

void JoinSide::abandonAttempt()
{
    if (!dialer_.dialing())
        return;
    dialer_.abandon();
    events_.setStatus(game::Status::Listening);
}

void JoinSide::disconnect()
{
    abandonAttempt();
    if (!connected())
        return;
    link_->close();
    disconnected();
    // The link's end as the far side's would be told: this side's close
    // is no failure.
    events_.joinedLinkEnded();
    events_.linkDown(LinkSide::Joined, {LinkEnd::How::EndedHere, {}});
}

void JoinSide::disconnected()
{
    events_.setStatus(game::Status::Listening);
    feedback_.playLinkSound(game::LinkSound::Disconnect);
}

void JoinSide::close()
{
    dialer_.abandon();
    const bool wasUp = link_ && !link_->ended();
    link_.reset();
    if (wasUp)
        events_.linkDown(LinkSide::Joined, {LinkEnd::How::EndedHere, {}});
}

}  // namespace vexmoor::link
