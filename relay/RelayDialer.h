#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "connection/Dialer.h"
#include "relay/Handshake.h"
#include "relay/SecretStream.h"
#include "relay/RelayStream.h"
#include "relay/Secrets.h"

namespace vexmoor::relay {

// Why no partner was reached through the relay.
enum class RelayFailure {
    Unreachable,  // the relay could not be connected to (`reason`: the system's words)
    Refused,      // it answered the handshake with a refusal, or is no such relay
    Closed,       // it closed the connection before a partner came
    NoPartner,    // nobody came with the same code within the bound: a wrong or stale code
    Faulty,       // it said the partner came, but what followed was not the partner's:
                  // nothing within kHeaderWait, or bytes that did not open
};

// One attempt to meet the partner at the relay, without waiting: connect
// (connection::Dialer, within its bound), send the handshake, read the
// answer; once the relay pairs the two and the partner's stream header
// has come through it, the connection is handed over, encrypted, as a
// RelayStream, to the one taker set. Whatever it comes to is told from the
// event loop.
class RelayDialer : public QObject {
    Q_OBJECT
public:
    using Taker = std::function<void(RelayStreamPtr stream)>;

    // How long a side waits for its partner at the relay. The host shows
    // the code and waits while it is read out and typed; the guest comes
    // second, so the host is there already unless the code is wrong or
    // old.
    static constexpr std::chrono::milliseconds kHostWait{10 * 60 * 1000};
    static constexpr std::chrono::milliseconds kGuestWait{30 * 1000};
    // From the relay's "ok" to the partner's header, which the partner
    // sends at its own "ok": a round trip through the relay.
    static constexpr std::chrono::milliseconds kHeaderWait{10 * 1000};

    explicit RelayDialer(QObject* parent = nullptr);
    ~RelayDialer() override;

    // Starts anew, abandoning what was under way.
    void dial(const QString& relayHost, quint16 relayPort, const CodeKey& code, Role role, Channel channel);
    // Nothing more is emitted for the attempt under way.
    void abandon();
    bool dialing() const { return dialer_.dialing() || stream_ != nullptr; }
    // Instead of kHostWait or kGuestWait, from the next dial on.
    void setPartnerBound(std::chrono::milliseconds bound) { partnerBound_ = bound; }
    // Who takes the connection to the partner once paired; with nobody set
    // it is closed.
    void handOverTo(Taker taker) { taker_ = std::move(taker); }

signals:
    void failed(relay::RelayFailure failure, const QString& reason);

private:
    void onConnected(connection::StreamPtr stream);
    void onAnswerBytes(const QByteArray& bytes);
    void onPaired();
    void takePartnerBytes(std::string bytes);
    void fail(RelayFailure failure, const QString& reason);

    connection::Dialer dialer_;
    connection::StreamPtr stream_;  // at the relay, waiting for its answer
    AnswerReader reader_;
    std::unique_ptr<Sealer> sealer_;  // once paired: its header sent
    std::string partnerBytes_;        // once paired, until the header is whole
    ChannelSecrets secrets_;
    std::chrono::milliseconds partnerBound_{0};  // 0: by role
    std::chrono::milliseconds wait_{0};
    QTimer partnerTimer_;
    Taker taker_;
};

}  // namespace vexmoor::relay
