#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "connection/Dialer.h"
#include "connection/SocketError.h"
#include "relay/SecretStream.h"
#include "relay/Secrets.h"

namespace vexmoor::relay {

// A connection to the partner through the relay, once paired: what is
// written is encrypted for the partner (SecretStream), what the partner
// sent is handed on decrypted, so the relay passes bytes it cannot read.
// It offers what a connection::Stream offers and emits what it emits, from
// the event loop only, and the line protocol runs over it unchanged.
class RelayStream : public QObject {
    Q_OBJECT
public:
    // Takes over a stream the relay has paired, and the partner's bytes
    // that came in the same read as the relay's "ok".
    RelayStream(connection::StreamPtr stream, const ChannelSecrets& secrets, std::string early,
                QObject* parent = nullptr);
    ~RelayStream() override;

    void write(QByteArrayView plain);
    // As Stream's: while paused nothing is read, and TCP holds the partner
    // back through the relay.
    void pauseReading(bool paused);
    // Tells the partner this side is done (the last frame, where the kernel
    // takes it at once), then ends the connection; nothing more is emitted.
    void close();
    bool isOpen() const { return stream_ != nullptr; }
    // Bytes on their way, encryption included.
    qsizetype bytesToWrite() const { return stream_ ? stream_->bytesToWrite() : 0; }

signals:
    void received(const QByteArray& plain);
    // The partner ended the connection (`reason` empty), or it was cut
    // between here and there, the relay gone (`reason` says so): either
    // way the partner has left.
    void peerClosed(const QString& reason);
    // Bytes that did not come from the partner, or the socket failed; the
    // connection is closed by then.
    void errorOccurred(connection::SocketError error, const QString& reason);

private:
    void onBytes(QByteArrayView bytes);
    void onPeerClosed(const QString& reason);
    void onError(connection::SocketError error, const QString& reason);
    void deliverEarly();

    connection::StreamPtr stream_;
    Sealer sealer_;
    Opener opener_;
    std::string early_;
    bool paused_ = false;
};

// As a Stream's owner does, an owner frees it through this, so it may go
// from inside its own signal.
using RelayStreamPtr = std::unique_ptr<RelayStream, connection::CloseLater<RelayStream>>;

}  // namespace vexmoor::relay
