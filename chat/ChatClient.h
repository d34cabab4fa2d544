#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "connection/Dialer.h"
#include "connection/SocketError.h"

namespace vexmoor::chat {

// The sending side of the side chat: lines to a partner's side-chat
// listener, each followed by CR LF, in UTF-8. Event-driven on the UI thread.
// It connects at the first line, stays connected, and connects again at the
// next line after the partner has gone; it reads nothing back.
class ChatClient : public QObject {
    Q_OBJECT
public:
    explicit ChatClient(quint16 port, QObject* parent = nullptr);

    // Sends `line` (a CR or LF in it becomes a space) to `host`, a name or
    // an address. Lines wait while the host is looked up and the connection
    // is being made; a connection to another host is closed first.
    void send(const QString& host, const QString& line);

    // From now on lines go to the partner met through a relay, over its
    // chat connection (which the listener owns and reads), whatever host
    // is named; until that connection ends.
    void sendThrough(connection::ByteStream* partner);

    bool isConnected() const { return stream_ != nullptr || relayed_; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }

signals:
    void connecting(const QString& host);
    void connected(const QString& host);
    // The line is on its way; what the log shows as this side's own.
    void lineSent(const QString& line);
    // The connection could not be made to any of the host's addresses.
    // `reason` is the system's words for the last failure; `unsent` are the
    // lines that were waiting for it, in order.
    void failed(const QString& host, connection::SocketError error, const QString& reason,
                const QStringList& unsent);
    // The partner closed or reset an open connection, or it failed.
    void dropped(const QString& host, const QString& reason);
    // Told just before dropped(): the lines last sent, in order, whose
    // bytes the partner never acknowledged, so they may never have
    // arrived.
    void notDelivered(const QStringList& lines);

private:
    void onConnected(connection::StreamPtr stream);
    void onFailed(connection::SocketError error, const QString& reason);
    void onDropped(const QString& reason);
    void write(const QString& line);
    void writeTo(connection::ByteStream& stream, const QString& line);
    void tellUndelivered(const connection::ByteStream& stream);

    const quint16 port_;
    QString host_;
    QStringList waiting_;
    // The lines on the open connection that may not have arrived yet, each
    // with where its bytes end in what was written to it.
    struct InFlight {
        qint64 end;
        QString line;
    };
    QList<InFlight> inFlight_;
    connection::Dialer dialer_;
    connection::StreamPtr stream_;  // while connected
    QPointer<connection::ByteStream> relayed_;  // the partner's through the relay, while it stands
};

}  // namespace vexmoor::chat
