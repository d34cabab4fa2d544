#include "link/TcpServer.h"
#include "link/LinkError.h"
#include "net/Listen.h"
#include "net/SystemError.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace vexmoor::link {

TcpServer::TcpServer(std::uint16_t port, Serve serve)
    : port_(port), serve_(std::move(serve))
{
}

TcpServer::~TcpServer()
{
    deactivate();
}

std::optional<std::string> TcpServer::bindListener()
{
    net::Listening listening = net::listenOnAll(port_, SOMAXCONN, net::Mode::Blocking);
    if (!listening.socket.valid())
        return net::systemErrorText(listening.error);
    boundPort_ = listening.port;
    listener_ = std::move(listening.socket);
    return std::nullopt;
}

std::optional<std::string> TcpServer::activate()
{
    if (active_)
        return std::nullopt;
    if (!stop_ || !holds_) {
        // Made here rather than with the server, so that a full descriptor
        // table is a reason not to listen, told to the user, and not an
        // error thrown out of the window's constructor.
        try {
            stop_ = std::make_unique<Wakeup>();
            holds_ = std::make_shared<Holds>();
        } catch (const LinkError& error) {
            return error.what();
        }
    }
    if (auto error = bindListener())
        return error;
    stop_->drain();
    active_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return std::nullopt;
}

void TcpServer::deactivate()
{
    if (acceptThread_.joinable()) {
        stop_->notify();
        acceptThread_.join();
    }
    listener_.close();
    {
        std::lock_guard lock(partnerMutex_);
        if (partner_)
            partner_->interrupt();
    }
    if (partnerThread_.joinable())
        partnerThread_.join();
    active_ = false;
}

std::shared_ptr<void> TcpServer::holdAccepting()
{
    std::shared_ptr<Holds> holds = holds_;
    if (!holds)
        return nullptr;  // never active: nothing to hold back
    ++holds->count;
    return std::shared_ptr<void>(nullptr, [holds](void*) {
        if (--holds->count == 0)
            holds->released.notify();
    });
}

bool TcpServer::awaitHoldsReleased()
{
    while (holds_->count > 0) {
        pollfd fds[2] = {{stop_->fd(), POLLIN, 0}, {holds_->released.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[0].revents != 0)
            return false;
        if (fds[1].revents != 0)
            holds_->released.drain();
    }
    return true;
}

void TcpServer::acceptLoop()
{
    for (;;) {
        // Read after the bell was drained, so a release in between is seen
        // here or rings the bell again.
        const bool held = holds_->count > 0;
        pollfd fds[3] = {{held ? -1 : listener_.fd(), POLLIN, 0},
                         {stop_->fd(), POLLIN, 0},
                         {holds_->released.fd(), POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[2].revents != 0)
            holds_->released.drain();
        if (fds[0].revents == 0)
            continue;
        net::Accepted accepted = net::acceptClient(listener_, net::Mode::Blocking);
        if (!accepted.socket.valid()) {
            // Out of descriptors: the pending connection stays readable, so
            // back off instead of spinning; a stop still ends the wait.
            if (net::acceptFailure(accepted.error) == net::AcceptFailure::BackOff)
                ::poll(&fds[1], 1, net::kAcceptBackOffMs);
            continue;
        }
        bool busy;
        {
            std::lock_guard lock(partnerMutex_);
            busy = partner_ && partner_->openBothWays();
        }
        if (busy)
            continue;  // one partner at a time: closed with nothing written
        // A partner that has gone may still be finishing its disconnect;
        // that ends without waiting for anyone.
        if (partnerThread_.joinable())
            partnerThread_.join();
        // That partner's leaving may only now have been posted; the new one
        // arrives after it has run. A stop ends the wait and drops it.
        if (!awaitHoldsReleased())
            return;
        auto connection = std::make_shared<Connection>(std::move(accepted.socket));
        {
            std::lock_guard lock(partnerMutex_);
            partner_ = connection;
        }
        partnerThread_ = std::thread([this, connection] { runPartner(connection); });
    }
}

void TcpServer::runPartner(std::shared_ptr<Connection> connection)
{
    try {
        serve_(*connection);
    } catch (const std::exception&) {
        // The session reports its own errors; whatever escapes it still
        // ends only this connection.
    }
    connection->interrupt();
    std::lock_guard lock(partnerMutex_);
    partner_.reset();
}

}  // namespace vexmoor::link
