#include "relay/RelayMeeting.h"

namespace vexmoor::relay {

RelayMeeting::RelayMeeting(QObject* parent) : QObject(parent)
{
    connect(&keyJob_, &CodeKeyJob::derived, this, &RelayMeeting::onKey);
    for (RelayDialer* dialer : {&game_, &chat_}) {
        connect(dialer, &RelayDialer::failed, this, &RelayMeeting::fail);
        dialer->handOverTo([this, dialer](RelayStreamPtr stream) {
            // Nothing of the partner's is read until both are handed over
            // together: nobody listens to this one yet.
            stream->pauseReading(true);
            (dialer == &game_ ? gameStream_ : chatStream_) = std::move(stream);
            onPaired();
        });
    }
}

RelayMeeting::~RelayMeeting() = default;

void RelayMeeting::meet(const QString& relayHost, quint16 relayPort, const std::string& letters, Role role)
{
    abandon();
    relayHost_ = relayHost;
    relayPort_ = relayPort;
    role_ = role;
    keyJob_.start(letters);
}

void RelayMeeting::abandon()
{
    keyJob_.cancel();
    game_.abandon();
    chat_.abandon();
    gameStream_.reset();
    chatStream_.reset();
}

void RelayMeeting::setPartnerBound(std::chrono::milliseconds bound)
{
    game_.setPartnerBound(bound);
    chat_.setPartnerBound(bound);
}

void RelayMeeting::onKey(const std::shared_ptr<const CodeKey>& key)
{
    // A failed derivation has no kind of its own; only the reason text tells it from a relay that
    // could not be reached.
    if (!key)
        return fail(RelayFailure::Unreachable, QStringLiteral("the code's key could not be made"));
    game_.dial(relayHost_, relayPort_, *key, role_, Channel::Game);
    chat_.dial(relayHost_, relayPort_, *key, role_, Channel::Chat);
}

void RelayMeeting::onPaired()
{
    if (!gameStream_ || !chatStream_)
        return;
    // Reading goes on once their owners listen, which they do before the
    // event loop turns again.
    gameStream_->pauseReading(false);
    chatStream_->pauseReading(false);
    RelayStreamPtr game = std::move(gameStream_);
    RelayStreamPtr chat = std::move(chatStream_);
    // A copy: the taker may set another, or let this meeting go.
    if (const Taker take = taker_)
        take(std::move(game), std::move(chat));
}

void RelayMeeting::fail(RelayFailure failure, const QString& reason)
{
    // The other channel, still waiting or already paired, is dropped first, so one meeting does
    // not report two failures.
    abandon();
    emit failed(failure, reason);
}

}  // namespace vexmoor::relay
