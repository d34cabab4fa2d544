#include "relay/RelayStream.h"

#include <QMetaObject>
#include <QPointer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "connection/SilentPeer.h"

namespace vexmoor::relay {

namespace {

const QString kNotThePartners = QStringLiteral("bytes over the relay that did not come from the partner");

}  // namespace

// For the tests alone: VEXMOOR_TEST_RELAY_SILENT=1 makes this side send no
// empty frames, as a copy from before they were sent.
bool RelayStream::sendsKeepAlives()
{
    static const bool sends = [] {
        const char* text = std::getenv("VEXMOOR_TEST_RELAY_SILENT");
        return !(text && std::string_view(text) == "1");
    }();
    return sends;
}

RelayStream::RelayStream(connection::StreamPtr stream, std::unique_ptr<Sealer> sealer, const ChannelSecrets& secrets,
                         std::string early, QObject* parent)
    : ByteStream(parent), stream_(std::move(stream)), sealer_(std::move(sealer)), opener_(secrets.receiveKey)
{
    connect(stream_.get(), &connection::Stream::received, this, [this](const QByteArray& bytes) { onBytes(bytes); });
    connect(stream_.get(), &connection::Stream::peerClosed, this, &RelayStream::onPeerClosed);
    connect(stream_.get(), &connection::Stream::errorOccurred, this, &RelayStream::onError);
    // The relay, or the partner's way to it, stopped answering: a cut.
    connect(stream_.get(), &connection::Stream::peerVanished, this, &RelayStream::onPeerClosed);
    const std::chrono::seconds bound(connection::streamSilentPeerLimits().boundSeconds);
    sendIdle_.setSingleShot(true);
    sendIdle_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(bound) / 3);
    connect(&sendIdle_, &QTimer::timeout, this, &RelayStream::sendKeepAlive);
    heardNothing_.setSingleShot(true);
    heardNothing_.setInterval(bound);
    connect(&heardNothing_, &QTimer::timeout, this, &RelayStream::partnerSilent);
    earlyFinished_ = opener_.feed(early, early_) == Opener::State::Finished;
    if (broken()) {
        early_.clear();
        return;
    }
    // The first empty frame at once: it tells the partner that this side
    // keeps its silence short, so that its silence may be judged.
    if (sendsKeepAlives())
        sendKeepAlive();
    heardNothing_.start();
    // Nothing is emitted from inside a call: the partner's first bytes
    // come from the event loop, as the rest will.
    if (!early_.empty() || earlyFinished_)
        QMetaObject::invokeMethod(this, &RelayStream::deliverEarly, Qt::QueuedConnection);
}

RelayStream::~RelayStream() = default;

void RelayStream::write(QByteArrayView plain)
{
    if (!stream_)
        return;
    const std::string frames = sealer_->seal(std::string_view(plain.data(), std::size_t(plain.size())));
    stream_->write(QByteArrayView(frames.data(), qsizetype(frames.size())));
    sendIdle_.start();
}

void RelayStream::sendKeepAlive()
{
    if (!stream_ || !sendsKeepAlives())
        return;
    const std::string frame = sealer_->keepAlive();
    stream_->write(QByteArrayView(frame.data(), qsizetype(frame.size())));
    sendIdle_.start();
}

// Nothing from the partner for the whole bound while reading, not even
// an empty frame: the partner's way to the relay is gone, though the
// relay's to here is not. A partner that never sent an empty frame is of
// an older kind, which sends none: its silence says nothing, and only the
// relay's own connection (TCP's keepalive) can end the link, as it always
// could.
void RelayStream::partnerSilent()
{
    if (!stream_ || paused_ || !opener_.heardKeepAlive())
        return;
    stream_.reset();
    stopTimers();
    emit peerVanished(connection::systemReason(ETIMEDOUT));
}

void RelayStream::pauseReading(bool paused)
{
    paused_ = paused;
    if (!stream_)
        return;
    stream_->pauseReading(paused);
    // While paused the partner's frames wait unread: no silence of his.
    if (paused)
        heardNothing_.stop();
    else
        heardNothing_.start();
    if (!paused && (!early_.empty() || earlyFinished_))
        QMetaObject::invokeMethod(this, &RelayStream::deliverEarly, Qt::QueuedConnection);
}

void RelayStream::close()
{
    cutPending_ = false;
    if (!stream_)
        return;
    const std::string last = sealer_->finish();
    stream_->write(QByteArrayView(last.data(), qsizetype(last.size())));
    stream_.reset();
    early_.clear();
    earlyFinished_ = false;
    stopTimers();
}

void RelayStream::breakOff()
{
    if (!stream_)
        return;
    stream_.reset();
    early_.clear();
    earlyFinished_ = false;
    stopTimers();
    cutPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (std::exchange(cutPending_, false))
            emit peerClosed(QString());
    }, Qt::QueuedConnection);
}

void RelayStream::stopTimers()
{
    sendIdle_.stop();
    heardNothing_.stop();
}

void RelayStream::deliverEarly()
{
    if (paused_ || !stream_ || (early_.empty() && !earlyFinished_))
        return;
    const std::string early = std::exchange(early_, {});
    QPointer<RelayStream> alive(this);
    if (!early.empty())
        emit received(QByteArray(early.data(), qsizetype(early.size())));
    if (alive && stream_ && std::exchange(earlyFinished_, false)) {
        stream_.reset();
        emit peerClosed(QString());
    }
}

void RelayStream::endFaulty()
{
    stream_.reset();
    stopTimers();
    early_.clear();
    earlyFinished_ = false;
    QPointer<RelayStream> alive(this);
    emit relayFaulty(kNotThePartners);
    // The partner is as gone as when the relay cuts the connection.
    if (alive)
        emit peerClosed(QString());
}

void RelayStream::onBytes(QByteArrayView bytes)
{
    if (!paused_)
        heardNothing_.start();
    std::string plain;
    const Opener::State state = opener_.feed(std::string_view(bytes.data(), std::size_t(bytes.size())), plain);
    if (state == Opener::State::Failed)
        return endFaulty();
    if (!plain.empty())
        emit received(QByteArray(plain.data(), qsizetype(plain.size())));
    // The partner's last frame: it has left, whether or not the relay
    // has closed yet. Anything emitted above may have closed this already.
    if (state == Opener::State::Finished && stream_) {
        stream_.reset();
        stopTimers();
        emit peerClosed(QString());
    }
}

void RelayStream::onPeerClosed()
{
    stream_.reset();
    stopTimers();
    // Cut before the partner's last frame, or reset: the relay went, or
    // the partner's way to it. The partner is gone all the same.
    emit peerClosed(QString());
}

void RelayStream::onError(connection::SocketError error, const QString& reason)
{
    stream_.reset();
    stopTimers();
    emit errorOccurred(error, reason);
}

}  // namespace vexmoor::relay
