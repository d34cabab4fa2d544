/*
 * Sends chat lines over one of two streams: a relayed partner's, which goes first while it stands,
 * or a connection dialled to the named host. Without an open stream a line queues, and the dial
 * either flushes the queue in order or hands it back with failed(). Both ways write through
 * writeTo, which notes where each line ends in the stream, so that when a stream ends the lines
 * not fully acknowledged can be reported before dropped().
 */
#include "chat/ChatClient.h"

#include "net/LineReader.h"

namespace vexmoor::chat {

ChatClient::ChatClient(quint16 port, QObject* parent) : QObject(parent), port_(port)
{
    dialer_.handOverTo([this](connection::StreamPtr stream) { onConnected(std::move(stream)); });
    connect(&dialer_, &connection::Dialer::failed, this, &ChatClient::onFailed);
}

void ChatClient::sendThrough(connection::ByteStream* partner)
{
    dialer_.abandon();
    stream_.reset();
    relayed_ = partner;
    inFlight_.clear();
    const auto ended = [this, partner](const QString& reason) {
        // Three signals lead here. The first clears relayed_, so a second one for the same partner
        // does nothing, and neither does the end of a partner that has since been replaced.
        if (relayed_ != partner)
            return;
        relayed_ = nullptr;
        tellUndelivered(*partner);
        emit dropped(host_, reason);
    };
    connect(partner, &connection::ByteStream::peerClosed, this, ended);
    connect(partner, &connection::ByteStream::errorOccurred, this,
            [ended](connection::SocketError, const QString& reason) { ended(reason); });
    connect(partner, &connection::ByteStream::peerVanished, this, ended);
}

void ChatClient::send(const QString& host, const QString& line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    if (relayed_) {
        host_ = host;
        writeTo(*relayed_, flat);
        return;
    }

    if (host != host_) {
        // Lines still waiting for the old host go to the new one.
        dialer_.abandon();
        stream_.reset();
        inFlight_.clear();
    }
    host_ = host;
    if (stream_) {
        write(flat);
        return;
    }
    waiting_.append(flat);
    if (!dialer_.dialing()) {
        emit connecting(host_);
        dialer_.dial(host_, port_);
    }
}

void ChatClient::onConnected(connection::StreamPtr stream)
{
    stream_ = std::move(stream);
    inFlight_.clear();
    // The listener sends nothing; what comes anyway is not listened to.
    connect(stream_.get(), &connection::Stream::peerClosed, this, &ChatClient::onDropped);
    connect(stream_.get(), &connection::Stream::errorOccurred, this,
            [this](connection::SocketError, const QString& reason) { onDropped(reason); });
    connect(stream_.get(), &connection::Stream::peerVanished, this, &ChatClient::onDropped);
    emit connected(host_);
    // The queue is emptied before the first write, so a slot that calls send() on lineSent cannot
    // change the list under this loop.
    const QStringList lines = std::exchange(waiting_, {});
    for (const QString& line : lines)
        write(line);
}

void ChatClient::write(const QString& line)
{
    writeTo(*stream_, line);
}

void ChatClient::writeTo(connection::ByteStream& stream, const QString& line)
{
    stream.write(line.toUtf8() + QByteArray(net::kLineEnd.data(), qsizetype(net::kLineEnd.size())));
    // Those the partner has acknowledged meanwhile are forgotten, so a
    // long conversation keeps only what is on its way.
    const qint64 acknowledged = stream.bytesWritten() - stream.bytesUnacknowledged();
    while (!inFlight_.isEmpty() && inFlight_.first().end <= acknowledged)
        inFlight_.removeFirst();
    inFlight_.append({stream.bytesWritten(), line});
    emit lineSent(line);
}

void ChatClient::tellUndelivered(const connection::ByteStream& stream)
{
    // With 30 bytes written and 12 unacknowledged, 18 have arrived: a line ending at 18 is left
    // out, one ending at 24 is reported even if part of it got through.
    const qint64 acknowledged = stream.bytesWritten() - stream.bytesUnacknowledged();
    QStringList lines;
    for (const InFlight& sent : std::exchange(inFlight_, {})) {
        if (sent.end > acknowledged)
            lines.append(sent.line);
    }
    if (!lines.isEmpty())
        emit notDelivered(lines);
}

void ChatClient::onDropped(const QString& reason)
{
    // The byte counts are read from the stream, so this comes before the reset.
    tellUndelivered(*stream_);
    stream_.reset();
    emit dropped(host_, reason);
}

void ChatClient::onFailed(connection::SocketError error, const QString& reason)
{
    // Taken out before the signal, so a slot that sends again starts a fresh queue.
    const QStringList unsent = std::exchange(waiting_, {});
    emit failed(host_, error, reason, unsent);
}

}  // namespace vexmoor::chat
