#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSocketNotifier>
#include <QString>

#include <memory>
#include <string>

#include "connection/ByteStream.h"
#include "connection/SocketError.h"
#include "net/Endpoint.h"
#include "net/Socket.h"

namespace vexmoor::connection {

// One TCP connection, event-driven on the thread that owns it (the UI
// thread): a non-blocking descriptor under two socket notifiers. What is
// written goes out at once where the kernel takes it, the rest as the peer
// takes it; what arrives is handed on as it comes. A peer that stops
// answering is told as peerVanished within a bound (SilentPeer.h), set on
// every stream as it is made, accepted or connecting. Nothing is emitted
// from inside a call to it: only from the event loop.
class Stream : public ByteStream {
    Q_OBJECT
public:
    // Taken in per wake-up at most. It bounds what one peer parks in memory
    // between two turns of the event loop, and lets the window's other
    // events run during a flood; the rest waits in the kernel, and TCP holds
    // the sender back.
    static constexpr qsizetype kReadChunk = 64 * 1024;

    enum class State { Unconnected, Connecting, Connected };

    explicit Stream(QObject* parent = nullptr);
    // A connected non-blocking descriptor, as accept gives it, and its peer.
    Stream(net::Socket connected, const net::Endpoint& peer, QObject* parent = nullptr);
    ~Stream() override;

    // Starts connecting to `peer`, closing what was open; connected() or
    // errorOccurred() follows. A failure at once is returned instead, as an
    // errno value, and nothing follows; 0 otherwise.
    int connectTo(const net::Endpoint& peer);
    // Sent in order after everything written before. Ignored unless
    // connecting or connected.
    void write(QByteArrayView bytes) override;
    // While paused nothing is read: the peer's bytes wait in the kernel and
    // TCP holds the peer back. A close by the peer is seen once reading
    // goes on.
    void pauseReading(bool paused) override;
    // Ends the connection at once and emits nothing more; bytes not yet sent
    // are dropped.
    void close() override;

    State state() const;
    const net::Endpoint& peer() const { return peer_; }
    qsizetype bytesToWrite() const override { return outgoing_.size(); }
    // The peer's address; IPv4 peers of a dual-stack socket in plain dotted
    // form.
    std::string peerName() const override;
    qint64 bytesWritten() const override { return written_; }
    qint64 bytesUnacknowledged() const override;

signals:
    void connected();

private:
    void attach(net::Socket socket, const net::Endpoint& peer, bool connecting);
    void onReadable();
    void onWritable();
    int sendQueued();
    void end(int systemError);
    qint64 unacknowledgedNow() const;

    net::Socket socket_;
    net::Endpoint peer_;
    bool connecting_ = false;
    bool paused_ = false;
    QByteArray outgoing_;
    qint64 written_ = 0;       // since the connection was made
    qint64 leftUnacked_ = 0;   // when it ended
    QSocketNotifier readable_{QSocketNotifier::Read};
    QSocketNotifier writable_{QSocketNotifier::Write};
};

using StreamPtr = std::unique_ptr<Stream, CloseLater>;

}  // namespace vexmoor::connection
