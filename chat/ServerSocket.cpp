#include "chat/ServerSocket.h"

#include <QStringDecoder>
#include <QTcpSocket>

#include <memory>

#include "chat/PeerAddress.h"

namespace vexmoor::chat {

namespace {

// Bounds what one client can park in memory between two reads; the rest
// waits in the kernel and TCP slows the sender down.
constexpr qint64 kReadBufferBytes = 64 * 1024;

}  // namespace

ServerSocket::ServerSocket(quint16 port, ChatLog& log, ChatEvents& events,
                           game::Feedback& feedback, QObject* parent)
    : QObject(parent), port_(port), log_(log), events_(events), feedback_(feedback), server_(this)
{
    connect(&server_, &ListeningSocket::accepted, this, &ServerSocket::take);
}

ServerSocket::~ServerSocket()
{
    // Destroying a connected socket emits disconnected; nobody may hear it.
    dropClients();
}

bool ServerSocket::setActive(bool active)
{
    if (active == isActive())
        return true;
    if (active)
        return server_.listen(address_, port_);
    server_.close();
    dropClients();
    return true;
}

void ServerSocket::setListenAddress(const QHostAddress& address)
{
    address_ = address;
}

bool ServerSocket::isActive() const
{
    return server_.isListening();
}

QString ServerSocket::errorString() const
{
    return server_.errorString();
}

void ServerSocket::setClearsLogOnConnect(bool clears)
{
    clearsLogOnConnect_ = clears;
}

quint16 ServerSocket::serverPort() const
{
    return server_.serverPort();
}

void ServerSocket::take(QTcpSocket* client)
{
    clients_.append(client);
    client->setReadBufferSize(kReadBufferBytes);
    // Each client's bytes are one UTF-8 stream: a character split
    // between two reads is joined again.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    connect(client, &QTcpSocket::readyRead, this,
            [this, client, decoder] { ServerSocketClientRead(*client, *decoder); });
    connect(client, &QTcpSocket::disconnected, this,
            [this, client] { ServerSocketClientDisconnect(*client); });
    connect(client, &QTcpSocket::errorOccurred, this,
            [this, client](QAbstractSocket::SocketError error) { onClientError(*client, error); });
    ServerSocketClientConnect(*client);
    ServerSocketAccept(*client);
}

void ServerSocket::ServerSocketClientConnect(QTcpSocket&)
{
    if (clearsLogOnConnect_) {
        log_.clear();
        events_.chatLogChanged();
    }
    feedback_.playLinkSound(game::LinkSound::Connect);
}

void ServerSocket::ServerSocketAccept(QTcpSocket& client)
{
    events_.setStatus(game::Status::ConnectedTo, dottedAddress(client.peerAddress()).toStdString());
}

void ServerSocket::ServerSocketClientRead(QTcpSocket& client, QStringDecoder& decoder)
{
    const QString text = decoder.decode(client.readAll());
    // Nothing, or only the start of a character: the rest comes with the
    // next read.
    if (text.isEmpty())
        return;
    log_.addReceived(text);
    events_.chatLogChanged();
    feedback_.playLinkSound(game::LinkSound::Message);
    feedback_.flashWindow();
}

void ServerSocket::ServerSocketClientDisconnect(QTcpSocket& client)
{
    forget(client);
    events_.setStatus(game::Status::Listening);
    feedback_.playLinkSound(game::LinkSound::Disconnect);
}

void ServerSocket::onClientError(QTcpSocket& client, QAbstractSocket::SocketError error)
{
    // The remote end closing (or resetting) is an ordinary leave; the
    // disconnected signal that follows handles it.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    forget(client);
    client.abort();
    events_.showError(QStringLiteral("Asynchronous socket error %1").arg(static_cast<int>(error)));
}

// Detaches the client from this listener and frees it once its signal
// handlers have returned.
void ServerSocket::forget(QTcpSocket& client)
{
    disconnect(&client, nullptr, this, nullptr);
    clients_.removeOne(&client);
    client.deleteLater();
}

void ServerSocket::dropClients()
{
    const QList<QTcpSocket*> clients = clients_;
    for (QTcpSocket* client : clients) {
        forget(*client);
        client->abort();
    }
}

}  // namespace vexmoor::chat
