#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <functional>

#include "connection/Stream.h"
#include "net/Socket.h"

namespace vexmoor::connection {

// A listening TCP socket on the thread that owns it (the UI thread), which
// hands over each client as a connected Stream to its one taker, one per
// wake-up, so that what the last client did (say, leave again) is seen
// before the next is taken. Unlike QTcpServer it waits when the process is
// out of descriptors: the pending client stays in the kernel's queue, and a
// listener that kept asking for it would keep a core busy until a
// descriptor came free.
class Listener : public QObject {
    Q_OBJECT
public:
    using Taker = std::function<void(StreamPtr client)>;

    explicit Listener(QObject* parent = nullptr);
    ~Listener() override;

    // On a numeric address, or on every address, IPv6 and IPv4, when
    // `address` is empty. False when it cannot be bound; errorString() says
    // why, as "<call>: <reason>", and systemError() gives the errno value.
    bool listen(const QString& address, quint16 port);
    void close();
    bool isListening() const { return listener_.valid(); }
    quint16 serverPort() const { return port_; }
    QString errorString() const { return error_; }
    int systemError() const { return systemError_; }
    // Who takes each new client, the client's from then on; with nobody
    // set a client is closed as it comes.
    void handOverTo(Taker taker) { taker_ = std::move(taker); }

private:
    void acceptOne();

    net::Socket listener_;
    quint16 port_ = 0;
    QString error_;
    int systemError_ = 0;
    QSocketNotifier notifier_{QSocketNotifier::Read};
    QTimer backOff_;
    Taker taker_;
};

}  // namespace vexmoor::connection
