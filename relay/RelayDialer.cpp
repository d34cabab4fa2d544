/*
 * Takes one attempt from the connection to the relay up to a RelayStream in the taker's hands.
 * Bytes from the relay go through reader_ until it answers Ok, and from then on gather in
 * partnerBytes_ until the partner's header is whole. sealer_ marks the change: once it is set,
 * incoming bytes are the partner's, and the timer running out means a faulty relay instead of an
 * absent partner. Success and failure both pass through abandon() before anyone outside is told.
 */
#include "relay/RelayDialer.h"

namespace vexmoor::relay {

RelayDialer::RelayDialer(QObject* parent) : QObject(parent)
{
    partnerTimer_.setSingleShot(true);
    connect(&partnerTimer_, &QTimer::timeout, this, [this] {
        if (sealer_)
            fail(RelayFailure::Faulty, QStringLiteral("the relay said the partner came, but nothing came from the partner"));
        else
            fail(RelayFailure::NoPartner, QStringLiteral("nobody came with this code"));
    });
    dialer_.handOverTo([this](connection::StreamPtr stream) { onConnected(std::move(stream)); });
    connect(&dialer_, &connection::Dialer::failed, this,
            [this](connection::SocketError, const QString& reason) { fail(RelayFailure::Unreachable, reason); });
}

RelayDialer::~RelayDialer() = default;

void RelayDialer::dial(const QString& relayHost, quint16 relayPort, const CodeKey& code, Role role, Channel channel)
{
    // Comes first because it also clears secrets_ and partnerTimer_, which the new attempt fills
    // again.
    abandon();
    secrets_ = channelSecrets(code, role, channel);
    // With no bound set, a host gets 600000 ms and a guest 30000. The wait is only kept here and
    // starts in onConnected(), so time spent connecting does not count against it.
    wait_ = partnerBound_.count() > 0 ? partnerBound_ : role == Role::Host ? kHostWait : kGuestWait;
    dialer_.dial(relayHost, relayPort);
}

void RelayDialer::abandon()
{
    dialer_.abandon();
    stream_.reset();
    partnerTimer_.stop();
    reader_ = AnswerReader();
    sealer_.reset();
    partnerBytes_.clear();
    secrets_ = ChannelSecrets();  // the keys, once handed on or no longer needed
}

void RelayDialer::onConnected(connection::StreamPtr atRelay)
{
    stream_ = std::move(atRelay);
    connection::Stream* const stream = stream_.get();
    connect(stream, &connection::Stream::received, this, &RelayDialer::onAnswerBytes);
    connect(stream, &connection::Stream::peerClosed, this, [this](const QString& reason) {
        fail(RelayFailure::Closed, reason.isEmpty() ? QStringLiteral("the relay closed the connection") : reason);
    });
    connect(stream, &connection::Stream::errorOccurred, this,
            [this](connection::SocketError, const QString& reason) { fail(RelayFailure::Closed, reason); });
    connect(stream, &connection::Stream::peerVanished, this,
            [this](const QString& reason) { fail(RelayFailure::Closed, reason); });
    const std::string line = handshakeLine(secrets_);
    stream->write(QByteArrayView(line.data(), qsizetype(line.size())));
    partnerTimer_.start(wait_);
}

void RelayDialer::onAnswerBytes(const QByteArray& bytes)
{
    if (sealer_)
        return takePartnerBytes(bytes.toStdString());
    switch (reader_.feed(std::string_view(bytes.data(), std::size_t(bytes.size())))) {
    case Answer::Waiting:
        return;
    case Answer::Ok:
        return onPaired();
    case Answer::BadHandshake:
        return fail(RelayFailure::Refused, QStringLiteral("the relay refused the handshake"));
    case Answer::Impatient:
        return fail(RelayFailure::Refused, QStringLiteral("the relay saw bytes before the partner came"));
    case Answer::Garbled:
        return fail(RelayFailure::Refused, QStringLiteral("the server answered as no relay does"));
    }
}

// The relay says the partner is there: this side's header goes at once,
// and the meeting stands once the partner's has come.
void RelayDialer::onPaired()
{
    sealer_ = std::make_unique<Sealer>(secrets_.sendKey);
    stream_->write(QByteArrayView(sealer_->header().data(), qsizetype(sealer_->header().size())));
    partnerTimer_.start(kHeaderWait);
    // The header may have come in the same read as the "ok", and no later signal would bring those
    // bytes again. sealer_ has to exist by now, since this call may already move it into the
    // RelayStream.
    takePartnerBytes(reader_.takeRest());
}

void RelayDialer::takePartnerBytes(std::string bytes)
{
    partnerBytes_ += bytes;
    if (partnerBytes_.size() < kHeaderBytes)
        return;
    // From here the stream's signals are the RelayStream's to handle; left connected, a later
    // close would also run fail() here.
    QObject::disconnect(stream_.get(), nullptr, this, nullptr);
    RelayStreamPtr paired(new RelayStream(std::move(stream_), std::move(sealer_), secrets_, std::move(partnerBytes_)));
    if (paired->broken()) {
        paired->breakOff();
        return fail(RelayFailure::Faulty, QStringLiteral("bytes over the relay that did not come from the partner"));
    }
    // Only after the RelayStream is built, which reads secrets_; stream_ is already moved from, so
    // the paired connection is not touched.
    abandon();
    // A copy: the taker may set another, or let this dialer go.
    if (const Taker take = taker_)
        take(std::move(paired));
}

void RelayDialer::fail(RelayFailure failure, const QString& reason)
{
    // Reset before the signal: a slot may dial again at once, and a reset afterwards would wipe
    // that new attempt.
    abandon();
    emit failed(failure, reason);
}

}  // namespace vexmoor::relay
