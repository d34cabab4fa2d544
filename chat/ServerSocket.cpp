#include "chat/ServerSocket.h"

#include <memory>

#include "connection/Stream.h"
#include "chat/Utf8Stream.h"

namespace vexmoor::chat {

ServerSocket::ServerSocket(quint16 port, ChatLog& log, ChatEvents& events,
                           game::Feedback& feedback, QObject* parent)
    : QObject(parent), port_(port), log_(log), events_(events), feedback_(feedback), server_(this)
{
    server_.handOverTo([this](connection::StreamPtr client) { take(std::move(client)); });
}

ServerSocket::~ServerSocket()
{
    // No client's signal may reach this listener once it is going.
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

void ServerSocket::setListenAddress(const QString& address)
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

void ServerSocket::take(connection::StreamPtr accepted)
{
    if (clients_.size() >= kMaxClients) {
        // Nothing is connected to it yet, so it can go at once.
        delete accepted.release();
        return;
    }
    // Kept in clients_ from now on, and freed as they are (forget); a
    // child of this listener meanwhile, so none outlives it.
    connection::Stream* const client = accepted.release();
    client->setParent(this);
    serve(client);
    clientConnected();
    clientAccepted(*client);
}

connection::ByteStream* ServerSocket::welcome(connection::ByteStreamPtr partner)
{
    if (connection::ByteStream* last = relayed_) {
        forget(*last);
        last->close();
    }
    relayed_ = partner.release();
    serve(relayed_);
    return relayed_;
}

void ServerSocket::serve(connection::ByteStream* client)
{
    clients_.append(client);
    // Each client's bytes are one UTF-8 stream: a character split
    // between two reads is joined again.
    auto decoder = std::make_shared<Utf8Stream>();
    connect(client, &connection::ByteStream::received, this,
            [this, decoder](const QByteArray& bytes) { readFromClient(bytes, *decoder); });
    connect(client, &connection::ByteStream::peerClosed, this,
            [this, client] { clientLeft(*client); });
    connect(client, &connection::ByteStream::errorOccurred, this,
            [this, client](connection::SocketError error) { onClientError(*client, error); });
    // A client that stopped answering has left: its place is free again.
    connect(client, &connection::ByteStream::peerVanished, this,
            [this, client] { clientLeft(*client); });
}

void ServerSocket::clientConnected()
{
    if (clearsLogOnConnect_) {
        log_.clear();
        events_.chatLogChanged();
    }
    feedback_.playLinkSound(game::LinkSound::Connect);
}

void ServerSocket::clientAccepted(connection::ByteStream& client)
{
    events_.setStatus(game::Status::ConnectedTo, client.peerName());
}

// `bytes` are all that the client had sent when it was read, up to the
// socket's bound per read.
void ServerSocket::readFromClient(const QByteArray& bytes, Utf8Stream& decoder)
{
    const QString text = decoder.decode(bytes);
    // Nothing, or only the start of a character: the rest comes with the
    // next read.
    if (text.isEmpty())
        return;
    log_.addReceived(text);
    events_.chatLogChanged();
    feedback_.playLinkSound(game::LinkSound::Message);
    feedback_.askForAttention();
}

void ServerSocket::clientLeft(connection::ByteStream& client)
{
    const bool quietly = &client == relayed_;
    forget(client);
    if (quietly)
        return;
    events_.setStatus(game::Status::Listening);
    feedback_.playLinkSound(game::LinkSound::Disconnect);
}

void ServerSocket::onClientError(connection::ByteStream& client, connection::SocketError error)
{
    forget(client);
    client.close();
    events_.showSocketError(error);
}

// Detaches the client from this listener and frees it once its signal
// handlers have returned.
void ServerSocket::forget(connection::ByteStream& client)
{
    if (&client == relayed_)
        relayed_ = nullptr;
    disconnect(&client, nullptr, this, nullptr);
    clients_.removeOne(&client);
    client.deleteLater();
}

void ServerSocket::dropClients()
{
    const QList<connection::ByteStream*> clients = clients_;
    for (connection::ByteStream* client : clients) {
        forget(*client);
        client->close();
    }
}

}  // namespace vexmoor::chat
