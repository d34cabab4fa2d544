#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

#include "connection/Stream.h"
#include "connection/SocketError.h"
#include "relay/SecretStream.h"
#include "relay/Secrets.h"

namespace vexmoor::relay {

// A connection to the partner through the relay, once paired: what is
// written is encrypted for the partner (SecretStream), what the partner
// sent is handed on decrypted, so the relay passes bytes it cannot read.
// It offers what a connection::Stream offers and emits what it emits, from
// the event loop only, and the line protocol runs over it unchanged.
class RelayStream : public connection::ByteStream {
    Q_OBJECT
public:
    // Takes over a stream the relay has paired, on which `sealer`'s header
    // has gone, and the partner's bytes read since the relay's "ok", its
    // header at least. Those are opened at once: broken() tells whether
    // they came from the partner.
    RelayStream(connection::StreamPtr stream, std::unique_ptr<Sealer> sealer, const ChannelSecrets& secrets,
                std::string early, QObject* parent = nullptr);
    ~RelayStream() override;

    void write(QByteArrayView plain) override;
    // As Stream's: while paused nothing is read, and TCP holds the partner
    // back through the relay.
    void pauseReading(bool paused) override;
    // Tells the partner this side is done (the last frame, where the kernel
    // takes it at once), then ends the connection; nothing more is emitted.
    void close() override;
    bool isOpen() const { return stream_ != nullptr; }
    // The bytes it was made with did not open: not the partner's.
    bool broken() const { return opener_.state() == Opener::State::Failed; }
    // Ends it as a cut (nothing more is sent, not even the last frame):
    // peerClosed follows from the event loop, unless closed first. For a
    // relay found faulty on the other channel.
    void breakOff();
    // Bytes on their way, encryption included.
    qsizetype bytesToWrite() const override { return stream_ ? stream_->bytesToWrite() : 0; }
    // Whom the user is told it reaches; the relay knows no address of the
    // partner. Set by whoever started the meeting (the code, say).
    std::string peerName() const override { return peerName_; }
    void setPeerName(std::string name) { peerName_ = std::move(name); }

    // What it emits is a ByteStream's: the partner's bytes decrypted;
    // peerClosed (with no reason) when the partner ended the connection or
    // it was cut between here and there, the relay gone, since either way
    // the partner has left; peerVanished when nothing came from the partner
    // for the silence bound (connection/SilentPeer.h); errorOccurred for a
    // socket that failed. Bytes that did not come from the partner are the
    // relay's fault: told as relayFaulty first, then the connection ends as
    // a cut (peerClosed).
    //
    // The relay answers TCP's keepalive for the partner whether or not the
    // partner is still there, so the two sides keep each other's silence
    // short themselves: each sends an empty frame at once and after a third
    // of the bound without a frame, and one that hears nothing for the
    // whole bound (while reading) from a partner that sends them takes him
    // for gone. A partner that never sent one is of an older kind: only the
    // relay's connection going ends that link, as it always did.

signals:
    void relayFaulty(const QString& reason);

private:
    void onBytes(QByteArrayView bytes);
    void onPeerClosed();
    void onError(connection::SocketError error, const QString& reason);
    void deliverEarly();
    void endFaulty();
    static bool sendsKeepAlives();
    void sendKeepAlive();
    void partnerSilent();
    void stopTimers();

    connection::StreamPtr stream_;
    std::unique_ptr<Sealer> sealer_;
    Opener opener_;
    std::string early_;  // the partner's first bytes, opened
    bool earlyFinished_ = false;
    bool cutPending_ = false;
    std::string peerName_;
    bool paused_ = false;
    QTimer sendIdle_;     // this side's silence: an empty frame when it runs out
    QTimer heardNothing_; // the partner's silence: gone when it runs out
};

// As a Stream's owner does, an owner frees it through this, so it may go
// from inside its own signal.
using RelayStreamPtr = std::unique_ptr<RelayStream, connection::CloseLater>;

}  // namespace vexmoor::relay
