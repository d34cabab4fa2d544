#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include "chat/ChatEvents.h"
#include "chat/ChatLog.h"
#include "chat/ListeningSocket.h"
#include "game/Feedback.h"

class QStringDecoder;
class QTcpSocket;

namespace vexmoor::chat {

// The side-chat listener: takes text from any number of clients into the
// chat log and tells the window about each connect, text and leave.
// Event-driven on the UI thread; sends nothing back.
//
// A client error other than the remote end closing is shown as
// "Asynchronous socket error N", where N is the QAbstractSocket::SocketError
// value (for example 7 for NetworkError, -1 for UnknownSocketError); that
// client is then closed without the disconnect handler.
class ServerSocket : public QObject {
    Q_OBJECT
public:
    ServerSocket(quint16 port, ChatLog& log, ChatEvents& events,
                 game::Feedback& feedback, QObject* parent = nullptr);
    ~ServerSocket() override;

    // Activating listens on the listen address; false when the port cannot
    // be bound. Deactivating drops every client silently.
    bool setActive(bool active);
    // All addresses, IPv4 and IPv6, unless narrowed (tests keep to
    // loopback). Takes effect at the next activation.
    void setListenAddress(const QHostAddress& address);
    bool isActive() const;
    QString errorString() const;  // why the last activation failed
    // A new client empties the log, unless the log has become a
    // conversation in which this side's own lines would go too.
    void setClearsLogOnConnect(bool clears);
    quint16 serverPort() const;  // the bound port while active, else 0

private:
    void ServerSocketClientConnect(QTcpSocket& client);
    void ServerSocketAccept(QTcpSocket& client);
    void ServerSocketClientRead(QTcpSocket& client, QStringDecoder& decoder);
    void ServerSocketClientDisconnect(QTcpSocket& client);

    void take(QTcpSocket* client);
    void onClientError(QTcpSocket& client, QAbstractSocket::SocketError error);
    void forget(QTcpSocket& client);
    void dropClients();

    quint16 port_;
    QHostAddress address_{QHostAddress::Any};
    ChatLog& log_;
    ChatEvents& events_;
    game::Feedback& feedback_;
    ListeningSocket server_;
    QList<QTcpSocket*> clients_;
    bool clearsLogOnConnect_ = true;
};

}  // namespace vexmoor::chat
