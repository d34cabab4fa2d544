#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include "net/Socket.h"

namespace vexmoor::chat {

class StreamSocket;

// A listening TCP socket on the UI thread that hands over each client as a
// connected StreamSocket. Unlike QTcpServer it waits when the process is out
// of descriptors: the pending client stays in the kernel's queue, and a
// listener that kept asking for it would keep a core busy until a
// descriptor came free.
class ListeningSocket : public QObject {
    Q_OBJECT
public:
    explicit ListeningSocket(QObject* parent = nullptr);
    ~ListeningSocket() override;

    // On a numeric address, or on every address, IPv6 and IPv4, when
    // `address` is empty. False when it cannot be bound; errorString() says
    // why.
    bool listen(const QString& address, quint16 port);
    void close();
    bool isListening() const { return listener_.valid(); }
    quint16 serverPort() const { return port_; }
    QString errorString() const { return error_; }

signals:
    // A new client, a child of this listener (as QTcpServer's are).
    void accepted(chat::StreamSocket* client);

private:
    void acceptPending();

    net::Socket listener_;
    quint16 port_ = 0;
    QString error_;
    QSocketNotifier notifier_{QSocketNotifier::Read};
    QTimer backOff_;
};

}  // namespace vexmoor::chat
