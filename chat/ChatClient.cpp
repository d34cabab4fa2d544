#include "chat/ChatClient.h"

namespace vexmoor::chat {

ChatClient::ChatClient(quint16 port, QObject* parent)
    : QObject(parent), port_(port), socket_(this)
{
    connect(&socket_, &QTcpSocket::connected, this, &ChatClient::onConnected);
    connect(&socket_, &QTcpSocket::disconnected, this, &ChatClient::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &ChatClient::onError);
    // The listener sends nothing; whatever comes anyway is not kept.
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { socket_.readAll(); });
}

bool ChatClient::isConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void ChatClient::send(const QString& host, const QString& line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    if (host != host_ && socket_.state() != QAbstractSocket::UnconnectedState) {
        // Lines still waiting for the old host go to the new one.
        wasConnected_ = false;
        socket_.abort();
    }
    host_ = host;
    if (isConnected()) {
        write(flat);
        return;
    }
    waiting_.append(flat);
    if (socket_.state() == QAbstractSocket::UnconnectedState) {
        wasConnected_ = false;
        emit connecting(host_);
        socket_.connectToHost(host_, port_);
    }
}

void ChatClient::onConnected()
{
    wasConnected_ = true;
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

void ChatClient::onError(QAbstractSocket::SocketError error)
{
    if (wasConnected_) {
        // An open connection ended; disconnected() follows, or has come.
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
        return;
    }
    const QStringList unsent = std::exchange(waiting_, {});
    const QString reason = socket_.errorString();
    socket_.abort();
    emit failed(host_, error, reason, unsent);
}

void ChatClient::onDisconnected()
{
    if (!wasConnected_)
        return;
    wasConnected_ = false;
    const QString reason = socket_.error() == QAbstractSocket::UnknownSocketError
        ? QString() : socket_.errorString();
    emit dropped(host_, reason);
}

}  // namespace vexmoor::chat
