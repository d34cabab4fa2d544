#include "link/Connection.h"

#include "net/LineReader.h"

#include <algorithm>

namespace vexmoor::link {

Connection::Connection(connection::ByteStreamPtr stream, Outbox& outbox, Handlers handlers)
    : stream_(std::move(stream)), outbox_(outbox), handlers_(std::move(handlers)),
      peerAddress_(stream_->peerName())
{
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    connect(&nextTurn_, &QTimer::timeout, this, &Connection::handOnLines);
    connect(stream_.get(), &connection::ByteStream::received, this, &Connection::onReceived);
    connect(stream_.get(), &connection::ByteStream::peerClosed, this, &Connection::onPeerClosed);
    connect(stream_.get(), &connection::ByteStream::errorOccurred, this,
            [this](connection::SocketError, const QString& reason) { finish(End::Failed, reason.toStdString()); });
    connect(stream_.get(), &connection::ByteStream::peerVanished, this,
            [this](const QString& reason) { finish(End::Vanished, reason.toStdString()); });
}

Connection::~Connection()
{
    close();
}

void Connection::startSending()
{
    if (sending_)
        return;
    sending_ = true;
    outbox_.attach(*this);
    messagePosted();
}

void Connection::messagePosted()
{
    // A link found closed takes nothing: the message stays for the next.
    if (!open())
        return;
    if (auto text = outbox_.take())
        stream_->write(QByteArray::fromStdString(*text + std::string(net::kLineEnd)));
}

void Connection::close()
{
    if (sending_) {
        outbox_.detach(*this);
        sending_ = false;
    }
    stream_.reset();
    input_.clear();
    nextTurn_.stop();
}

void Connection::onReceived(const QByteArray& bytes)
{
    input_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    handOnLines();
}

void Connection::onPeerClosed(const QString& reason)
{
    // A reset is a failure of the link; a close is its end, once the lines
    // that came before it have been handed on.
    if (!reason.isEmpty()) {
        finish(End::Failed, reason.toStdString());
        return;
    }
    peerClosed_ = true;
    handOnLines();
}

// One turn: the lines that are whole, at most kLinesPerTurn of them; the
// rest in the next turn, reading paused meanwhile.
void Connection::handOnLines()
{
    nextTurn_.stop();
    QPointer<Connection> alive(this);
    for (int handed = 0; alive && stream_; ++handed) {
        net::LineScan scan = net::scanLine(input_);
        if (scan.status == net::LineScan::Status::TooLong) {
            finish(End::Failed, net::kMaxLineLengthExceeded);
            return;
        }
        if (scan.status == net::LineScan::Status::NeedMore) {
            if (peerClosed_)
                finish(input_.empty() ? End::Closed : End::Failed,
                       input_.empty() ? std::string() : std::string(kConnectionClosedGracefully));
            else
                stream_->pauseReading(false);
            return;
        }
        if (handed == kLinesPerTurn) {
            mostWaiting_ = std::max(mostWaiting_, static_cast<int>(std::count(input_.begin(), input_.end(), '\n')));
            stream_->pauseReading(true);
            nextTurn_.start();
            return;
        }
        input_.erase(0, scan.consumed);
        ++handedOn_;
        handlers_.line(scan.text);
    }
}

void Connection::finish(End end, const std::string& reason)
{
    // Closed here too, so the partner sees the end of a link that failed.
    close();
    peerClosed_ = true;
    handlers_.ended(end, reason);
}

}  // namespace vexmoor::link
