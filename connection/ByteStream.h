#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "connection/SocketError.h"

namespace vexmoor::connection {

// A connection to one peer as the game link and the side chat use it: bytes
// written in order, bytes received as they come, the peer's close, a
// failure. A TCP connection (Stream) is one, and so is a connection to the
// partner through a relay. Nothing is emitted from inside a call to it:
// only from the event loop.
class ByteStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sent in order after everything written before.
    virtual void write(QByteArrayView bytes) = 0;
    // While paused nothing is read: the peer's bytes wait and TCP holds the
    // peer back. A close by the peer is seen once reading goes on.
    virtual void pauseReading(bool paused) = 0;
    // Ends the connection at once and emits nothing more.
    virtual void close() = 0;
    // Bytes written and not yet taken by the kernel.
    virtual qsizetype bytesToWrite() const = 0;
    // Whom it reaches, as the user is shown it: an address, or a name.
    virtual std::string peerName() const = 0;
    // Of all bytes written, how many the peer's side has not acknowledged:
    // those still queued here and those the kernel holds unacknowledged.
    // After the connection ended, the figure from its last moment. Bytes
    // written minus this is what surely arrived. A connection that cannot
    // tell (through a relay, whose acknowledgement says nothing of the
    // partner's) counts nothing either way.
    virtual qint64 bytesWritten() const { return 0; }
    virtual qint64 bytesUnacknowledged() const { return 0; }

signals:
    void received(const QByteArray& bytes);
    // The peer closed or reset the connection; `reason` is the system's
    // words for a reset, empty for a close. The connection is closed by then.
    void peerClosed(const QString& reason);
    // The peer stopped answering: nothing came back from it for longer
    // than the bound (connection/SilentPeer.h), whether or not anything
    // waited to be acknowledged. `reason` is the system's words ("Connection
    // timed out", or the unreachable host the network reported meanwhile).
    // The connection is closed by then.
    void peerVanished(const QString& reason);
    // The connection failed otherwise; it is closed by then.
    void errorOccurred(connection::SocketError error, const QString& reason);
};

// Frees a connection from the event loop, after whatever signal of it is
// being handled, and without a word more from it: closed at once, so its
// owner may let it go from inside its own signal.
struct CloseLater {
    void operator()(ByteStream* stream) const
    {
        stream->close();
        QObject::disconnect(stream, nullptr, nullptr, nullptr);
        stream->deleteLater();
    }
};
using ByteStreamPtr = std::unique_ptr<ByteStream, CloseLater>;

}  // namespace vexmoor::connection
