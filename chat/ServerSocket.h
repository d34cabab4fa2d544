#pragma once

#include <QList>
#include <QObject>

#include "chat/ChatEvents.h"
#include "chat/ChatLog.h"
#include "connection/ByteStream.h"
#include "connection/Listener.h"
#include "connection/SocketError.h"
#include "connection/Stream.h"
#include "game/Feedback.h"

namespace vexmoor::chat {

class Utf8Stream;

// The side-chat listener: takes text from up to kMaxClients clients at
// once into the chat log and tells the window about each connect, text and
// leave. Event-driven on the UI thread; sends nothing back.
//
// A client beyond that bound is closed as soon as it is accepted, with
// nothing said to it or the window, so that a crowd of connections costs
// neither memory nor the window's attention.
//
// A client that closes or resets its connection, or stops answering, leaves
// in the ordinary way.
// Any other client error goes to the window's error box with its
// SocketError; that client is then closed without the disconnect handler.
class ServerSocket : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxClients = 8;

    ServerSocket(quint16 port, ChatLog& log, ChatEvents& events,
                 game::Feedback& feedback, QObject* parent = nullptr);
    ~ServerSocket() override;

    // Activating listens on the listen address; false when the port cannot
    // be bound. Deactivating drops every client silently.
    bool setActive(bool active);
    // All addresses, IPv4 and IPv6, unless narrowed to one numeric address
    // (tests keep to loopback). Takes effect at the next activation.
    void setListenAddress(const QString& address);
    bool isActive() const;
    QString errorString() const;  // why the last activation failed
    // A new client empties the log, unless the log has become a
    // conversation in which this side's own lines would go too.
    void setClearsLogOnConnect(bool clears);
    quint16 serverPort() const;  // the bound port while active, else 0
    qsizetype clientCount() const { return clients_.size(); }  // of kMaxClients
    // The partner's side chat, met through a relay: read as a client's,
    // listening or not, but quietly, as its coming and going are the game
    // link's to tell. Returned for the chat client to write to; it is
    // this listener's, freed as its clients are.
    connection::ByteStream* welcome(connection::ByteStreamPtr partner);

private:
    void clientConnected();
    void clientAccepted(connection::ByteStream& client);
    void readFromClient(const QByteArray& bytes, Utf8Stream& decoder);
    void clientLeft(connection::ByteStream& client);

    void take(connection::StreamPtr accepted);
    void serve(connection::ByteStream* client);
    void onClientError(connection::ByteStream& client, connection::SocketError error);
    void forget(connection::ByteStream& client);
    void dropClients();

    quint16 port_;
    QString address_;  // empty: all
    ChatLog& log_;
    ChatEvents& events_;
    game::Feedback& feedback_;
    connection::Listener server_;
    QList<connection::ByteStream*> clients_;
    connection::ByteStream* relayed_ = nullptr;  // one of them: the partner's through the relay
    bool clearsLogOnConnect_ = true;
};

}  // namespace vexmoor::chat
