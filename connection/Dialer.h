#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "connection/HostLookup.h"
#include "connection/SocketError.h"
#include "connection/Stream.h"
#include "net/Lookup.h"

namespace vexmoor::connection {

// Connects to a host as a person names it, without waiting: a numeric
// address at once, a name looked up first (on HostLookup's thread); then
// each address in the order the system gave them, once, until one
// connects (net::Attempts). The whole attempt, lookup included, ends
// within one bound; each address gets an equal share of what is left, so
// one that never answers leaves time for the next. The connection, once
// made, is handed to the one taker set, whose it is from then on.
class Dialer : public QObject {
    Q_OBJECT
public:
    using Taker = std::function<void(StreamPtr stream)>;

    // Long enough for a partner across the world; short enough that a
    // person waits for it.
    static constexpr std::chrono::milliseconds kBound{10'000};

    explicit Dialer(QObject* parent = nullptr);
    ~Dialer() override;

    // Starts anew, abandoning what was under way. A name stands for its
    // addresses of `family`; a numeric address is taken as it is.
    void dial(const QString& host, quint16 port, net::Family family = net::Family::Any);
    // Nothing more is emitted for the attempt under way.
    void abandon();
    bool dialing() const { return phase_ != Phase::Idle; }
    void setBound(std::chrono::milliseconds bound) { bound_ = bound; }
    // Who takes each connection made; with nobody set it is closed.
    void handOverTo(Taker taker) { taker_ = std::move(taker); }

signals:
    // Every address failed, or the bound ran out; `reason` is the system's
    // words for the last failure.
    void failed(connection::SocketError error, const QString& reason);

private:
    enum class Phase { Idle, LookingUp, Connecting, Failing };

    void onFound(const net::Addresses& addresses);
    void tryNext();
    void onConnected();
    void onError(SocketError error, const QString& reason);
    void onTimeUp();
    void giveUp(SocketError error, const QString& reason);

    Phase phase_ = Phase::Idle;
    bool insideDial_ = false;
    std::chrono::milliseconds bound_ = kBound;
    std::chrono::steady_clock::time_point deadline_;
    HostLookup lookup_;
    net::Attempts attempts_;
    std::size_t left_ = 0;  // addresses not tried yet
    StreamPtr stream_;      // the address being tried
    QTimer timer_;          // its share of the bound, or the lookup's
    SocketError lastError_ = SocketError::Unknown;
    QString lastReason_;
    Taker taker_;
};

}  // namespace vexmoor::connection
