#pragma once

#include "connection/ByteStream.h"
#include "connection/SocketError.h"
#include "link/Outbox.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace vexmoor::link {

inline constexpr const char* kConnectionClosedGracefully = "Connection Closed Gracefully.";

// One game link on a connection stream, on the UI thread: the partner's
// lines handed on one by one, in order, and the outbox's messages written
// as lines once sending is allowed.
//
// A flood costs neither memory nor the window's attention: at most
// kLinesPerTurn lines are handed on per turn of the event loop, and while
// whole lines wait, nothing more is read; the partner's bytes stay in the
// kernel and TCP holds the partner back.
class Connection : public QObject, private OutboxReader {
public:
    static constexpr int kLinesPerTurn = 256;

    // How a link ended from the far side: closed between lines, failed
    // for `reason` (the system's words, "Max line length exceeded.", or
    // "Connection Closed Gracefully." for a close in the middle of a line),
    // or the partner stopped answering (`reason`: the system's words).
    enum class End { Closed, Failed, Vanished };
    struct Handlers {
        std::function<void(const std::string& line)> line;
        std::function<void(End end, const std::string& reason)> ended;
    };

    Connection(connection::ByteStreamPtr stream, Outbox& outbox, Handlers handlers);
    ~Connection() override;

    // From now on the outbox's message goes out: what it holds now, and
    // each one posted.
    void startSending();
    // Ends the link from this side at once: the partner sees the end, and
    // nothing more is handed on or reported.
    void close();

    // Neither ended nor closed by the partner: a line written now can still
    // arrive.
    bool open() const { return stream_ && !peerClosed_; }
    // Its end has been told, or it was closed here: nothing more comes of
    // it. A partner that closed is not ended while its last lines are
    // still being handed on.
    bool ended() const { return !stream_; }
    // The partner as the user is shown it: its address (IPv4 partners of a
    // dual-stack socket in plain dotted form), or the relay's name for it.
    const std::string& peerAddress() const { return peerAddress_; }
    long long linesHandedOn() const { return handedOn_; }
    // The most whole lines that ever waited to be handed on.
    int mostEverWaiting() const { return mostWaiting_; }

private:
    void messagePosted() override;
    void onReceived(const QByteArray& bytes);
    void onPeerClosed(const QString& reason);
    void handOnLines();
    void finish(End end, const std::string& reason);

    connection::ByteStreamPtr stream_;
    Outbox& outbox_;
    const Handlers handlers_;
    const std::string peerAddress_;
    std::string input_;
    bool sending_ = false;
    bool peerClosed_ = false;
    // The next turn's lines: a zero timer runs once the window system's
    // events that came meanwhile have been handled, where a queued call
    // would run in the same pass as the one that queued it.
    QTimer nextTurn_;
    long long handedOn_ = 0;
    int mostWaiting_ = 0;
};

// Frees a connection from the event loop, after whatever of it is being
// handled, closed at once so that it says nothing more.
struct ConnectionDeleter {
    void operator()(Connection* connection) const
    {
        connection->close();
        connection->deleteLater();
    }
};
using ConnectionPtr = std::unique_ptr<Connection, ConnectionDeleter>;

}  // namespace vexmoor::link
