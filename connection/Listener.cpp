/*
 * Accepts TCP clients on one non-blocking socket, driven by the event loop. listen() binds the
 * socket and points notifier_ at it; a wake-up runs acceptOne(), which passes at most one client
 * to taker_. When accepting has to pause, notifier_ is switched off and backOff_ switches it on
 * again. close() undoes all of this, and listen() begins with it, so a failed listen() leaves
 * nothing listening.
 */
#include "connection/Listener.h"

#include "connection/SocketError.h"
#include "net/Listen.h"
#include "net/Lookup.h"

#include <cerrno>

namespace vexmoor::connection {

namespace {

constexpr int kBacklog = 50;

}  // namespace

Listener::Listener(QObject* parent) : QObject(parent)
{
    backOff_.setSingleShot(true);
    backOff_.setInterval(net::kAcceptBackOffMs);
    connect(&backOff_, &QTimer::timeout, this, [this] { notifier_.setEnabled(isListening()); });
    connect(&notifier_, &QSocketNotifier::activated, this, &Listener::acceptOne);
}

Listener::~Listener()
{
    close();
}

bool Listener::listen(const QString& address, quint16 port)
{
    close();
    error_.clear();
    systemError_ = 0;
    net::Listening listening;
    if (address.isEmpty()) {
        listening = net::listenOnAll(port, kBacklog, net::Mode::NonBlocking);
    } else {
        const std::optional<net::Addresses> numeric = net::numericAddresses(address.toStdString(), port);
        if (!numeric) {
            error_ = QStringLiteral("%1: not a numeric address").arg(address);
            // No system call has failed here, so EINVAL is set by hand to keep systemError() from
            // reading 0.
            systemError_ = EINVAL;
            return false;
        }
        listening = net::listenOn(numeric->endpoints.front(), kBacklog, net::Mode::NonBlocking);
    }
    if (!listening.socket.valid()) {
        error_ = QStringLiteral("%1: %2").arg(QLatin1String(listening.step), systemReason(listening.error));
        systemError_ = listening.error;
        return false;
    }
    listener_ = std::move(listening.socket);
    // Asked for port 0 the system picks one, so the port comes from the result, not the argument.
    port_ = listening.port;
    notifier_.setSocket(listener_.fd());
    notifier_.setEnabled(true);
    return true;
}

void Listener::close()
{
    backOff_.stop();
    // The notifier lets go of the descriptor before it is closed, as its number may soon belong to
    // another file.
    notifier_.setEnabled(false);
    notifier_.setSocket(-1);
    listener_.close();
    port_ = 0;
}

void Listener::acceptOne()
{
    while (listener_.valid()) {
        net::Accepted client = net::acceptClient(listener_, net::Mode::NonBlocking);
        if (client.socket.valid()) {
            StreamPtr stream(new Stream(std::move(client.socket), client.peer));
            // A copy: the taker may set another, or let this listener go.
            if (const Taker take = taker_)
                take(std::move(stream));
            // No member may be used after take(), which may have destroyed this listener. Clients
            // still queued keep the socket readable and wake it again.
            return;
        }
        switch (net::acceptFailure(client.error)) {
        case net::AcceptFailure::TryAgain:
            continue;
        case net::AcceptFailure::NoneWaiting:
            return;
        case net::AcceptFailure::BackOff:
            // The client waits in the queue, and so do we, without asking
            // again and again.
            notifier_.setEnabled(false);
            backOff_.start();
            return;
        }
    }
}

}  // namespace vexmoor::connection
