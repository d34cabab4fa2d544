#pragma once

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace vexmoor::chat {

// A listening TCP socket on the UI thread that hands over each client as a
// connected QTcpSocket. Unlike QTcpServer it waits when the process is out
// of descriptors: the pending client stays in the kernel's queue, and a
// listener that kept asking for it would keep a core busy until a
// descriptor came free.
class ListeningSocket : public QObject {
    Q_OBJECT
public:
    explicit ListeningSocket(QObject* parent = nullptr);
    ~ListeningSocket() override;

    // Any listens on IPv6 and IPv4 both. False when the address cannot be
    // bound; errorString() says why.
    bool listen(const QHostAddress& address, quint16 port);
    void close();
    bool isListening() const { return fd_ >= 0; }
    quint16 serverPort() const { return port_; }
    QString errorString() const { return error_; }

signals:
    // A new client, a child of this listener (as QTcpServer's are).
    void accepted(QTcpSocket* client);

private:
    void acceptPending();
    bool fail(const char* step);

    int fd_ = -1;
    quint16 port_ = 0;
    QString error_;
    QSocketNotifier notifier_{QSocketNotifier::Read};
    QTimer backOff_;
};

}  // namespace vexmoor::chat
