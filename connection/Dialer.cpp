/*
 * Connects to a host by trying its addresses in turn until one answers or the time runs out.
 * dial() sets the deadline and gets the addresses, at once or from lookup_; onFound() then starts
 * tryNext(), to which onError() and onTimeUp() return after a failed address. One timer serves
 * both lookup and attempts, so phase_ tells onTimeUp() what ran out. onConnected() and giveUp()
 * end the attempt, resetting the state through abandon() before telling anyone.
 */
#include "connection/Dialer.h"

#include <cerrno>
#include <netdb.h>

namespace vexmoor::connection {

Dialer::Dialer(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Dialer::onTimeUp);
    connect(&lookup_, &HostLookup::found, this, &Dialer::onFound);
}

Dialer::~Dialer() = default;

void Dialer::dial(const QString& host, quint16 port, net::Family family)
{
    abandon();
    deadline_ = std::chrono::steady_clock::now() + bound_;
    lastError_ = SocketError::Unknown;
    lastReason_.clear();
    phase_ = Phase::LookingUp;
    timer_.start(bound_);
    // An address needs no lookup: connecting starts now. Should every
    // address fail at once, that is told from the event loop, so that
    // nothing is emitted from inside this call.
    if (std::optional<net::Addresses> numeric = net::numericAddresses(host.toStdString(), port)) {
        insideDial_ = true;
        onFound(*numeric);
        insideDial_ = false;
        return;
    }
    lookup_.start(host, port, family);
}

// Leaves lastReason_ as it is: tryNext() passes it to giveUp() by reference, and giveUp() reads it
// after calling this.
void Dialer::abandon()
{
    phase_ = Phase::Idle;
    timer_.stop();
    lookup_.cancel();
    stream_.reset();
    attempts_ = net::Attempts();
    left_ = 0;
}

void Dialer::onFound(const net::Addresses& addresses)
{
    if (addresses.endpoints.empty()) {
        giveUp(SocketError::HostNotFound, QString::fromLocal8Bit(addresses.error.c_str()));
        return;
    }
    phase_ = Phase::Connecting;
    left_ = addresses.endpoints.size();
    attempts_ = net::Attempts(addresses.endpoints);
    tryNext();
}

// The next address by net::Attempts' rule; one that fails later, or runs
// out of its time, comes back here.
void Dialer::tryNext()
{
    while (const net::Endpoint* address = attempts_.next()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // This address counts among those sharing the time. With 10,000 ms left and three
        // addresses the first gets 3,333 ms; should it fail after 1,000 ms, the second gets 9,000
        // / 2 = 4,500 ms.
        const std::size_t sharing = left_--;
        stream_.reset(new Stream);
        connect(stream_.get(), &Stream::connected, this, &Dialer::onConnected);
        connect(stream_.get(), &Stream::errorOccurred, this, &Dialer::onError);
        const int error = stream_->connectTo(*address);
        if (error == 0) {
            timer_.start(left / static_cast<long>(sharing));
            return;
        }
        stream_.reset();
        lastError_ = connectError(error);
        lastReason_ = systemReason(error);
    }
    // Still empty when the time was gone before any address had failed: a time-out is reported
    // then.
    if (lastReason_.isEmpty())
        giveUp(connectError(ETIMEDOUT), systemReason(ETIMEDOUT));
    else
        giveUp(lastError_, lastReason_);
}

void Dialer::onConnected()
{
    // Moved out first, as abandon() resets stream_; then disconnected, so that a later error of
    // the taker's connection does not reach onError().
    StreamPtr stream = std::move(stream_);
    QObject::disconnect(stream.get(), nullptr, this, nullptr);
    abandon();
    // A copy: the taker may set another, or let this dialer go.
    if (const Taker take = taker_)
        take(std::move(stream));
}

void Dialer::onError(SocketError error, const QString& reason)
{
    stream_.reset();
    lastError_ = error;
    lastReason_ = reason;
    tryNext();
}

void Dialer::onTimeUp()
{
    // During the lookup the timer holds the whole bound, so no time is left for addresses; later
    // it holds one address's share, and the next may follow.
    if (phase_ == Phase::LookingUp) {
        giveUp(SocketError::HostNotFound, QString::fromLocal8Bit(::gai_strerror(EAI_AGAIN)));
        return;
    }
    stream_.reset();
    lastError_ = connectError(ETIMEDOUT);
    lastReason_ = systemReason(ETIMEDOUT);
    tryNext();
}

void Dialer::giveUp(SocketError error, const QString& reason)
{
    abandon();
    if (!insideDial_) {
        emit failed(error, reason);
        return;
    }
    // abandon() has just set Idle; Failing keeps dialing() true while the queued report is on its
    // way.
    phase_ = Phase::Failing;
    QMetaObject::invokeMethod(
        this,
        [this, error, reason] {
            if (phase_ != Phase::Failing)
                return;  // abandoned or started anew meanwhile
            phase_ = Phase::Idle;
            emit failed(error, reason);
        },
        Qt::QueuedConnection);
}

}  // namespace vexmoor::connection
