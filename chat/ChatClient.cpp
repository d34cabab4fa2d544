#include "chat/ChatClient.h"

namespace vexmoor::chat {

ChatClient::ChatClient(quint16 port, QObject* parent) : QObject(parent), port_(port)
{
    connect(&lookup_, &HostLookup::found, this, &ChatClient::onFound);
    connect(&socket_, &StreamSocket::connected, this, &ChatClient::onConnected);
    connect(&socket_, &StreamSocket::errorOccurred, this, &ChatClient::onError);
    connect(&socket_, &StreamSocket::peerClosed, this, &ChatClient::onPeerClosed);
    // The listener sends nothing; what comes anyway (`received`) is not
    // listened to.
}

void ChatClient::send(const QString& host, const QString& line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    if (host != host_ && phase_ != Phase::Idle) {
        // Lines still waiting for the old host go to the new one.
        lookup_.cancel();
        socket_.close();
        phase_ = Phase::Idle;
    }
    host_ = host;
    if (phase_ == Phase::Connected) {
        write(flat);
        return;
    }
    waiting_.append(flat);
    if (phase_ == Phase::Idle) {
        phase_ = Phase::LookingUp;
        emit connecting(host_);
        // An address needs no lookup: connecting starts now.
        if (std::optional<net::Addresses> numeric = net::numericAddresses(host_.toStdString(), port_))
            onFound(*numeric);
        else
            lookup_.start(host_, port_);
    }
}

void ChatClient::onFound(const net::Addresses& addresses)
{
    if (addresses.endpoints.empty()) {
        giveUp(SocketError::HostNotFound, QString::fromLocal8Bit(addresses.error.c_str()));
        return;
    }
    phase_ = Phase::Connecting;
    attempts_ = net::Attempts(addresses.endpoints);
    tryNext();
}

// The next address of the host, by net::Attempts' rule; a connect that
// fails later comes back here through onError().
void ChatClient::tryNext()
{
    while (const net::Endpoint* address = attempts_.next()) {
        const int error = socket_.connectTo(*address);
        if (error == 0)
            return;
        lastError_ = connectError(error);
        lastReason_ = systemReason(error);
    }
    giveUp(lastError_, lastReason_);
}

void ChatClient::onConnected()
{
    phase_ = Phase::Connected;
    attempts_ = net::Attempts();
    emit connected(host_);
    const QStringList lines = std::exchange(waiting_, {});
    for (const QString& line : lines)
        write(line);
}

void ChatClient::write(const QString& line)
{
    socket_.write(line.toUtf8() + "\r\n");
    emit lineSent(line);
}

void ChatClient::onError(SocketError error, const QString& reason)
{
    if (phase_ == Phase::Connected) {
        onPeerClosed(reason);
        return;
    }
    lastError_ = error;
    lastReason_ = reason;
    tryNext();
}

void ChatClient::onPeerClosed(const QString& reason)
{
    phase_ = Phase::Idle;
    emit dropped(host_, reason);
}

void ChatClient::giveUp(SocketError error, const QString& reason)
{
    phase_ = Phase::Idle;
    attempts_ = net::Attempts();
    socket_.close();
    const QStringList unsent = std::exchange(waiting_, {});
    emit failed(host_, error, reason, unsent);
}

}  // namespace vexmoor::chat
