#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "relay/CodeKeyJob.h"
#include "relay/RelayDialer.h"
#include "relay/RelayStream.h"
#include "relay/Secrets.h"

namespace vexmoor::relay {

// One game's meeting at the relay by its code: the code's key derived off
// the UI thread, then both channels dialled, the game's and the side chat's.
// The two are met when both are paired, and handed together to the one
// taker set; if either fails, the meeting does. Whatever it comes to is
// told from the event loop.
class RelayMeeting : public QObject {
    Q_OBJECT
public:
    using Taker = std::function<void(RelayStreamPtr game, RelayStreamPtr chat)>;

    explicit RelayMeeting(QObject* parent = nullptr);
    ~RelayMeeting() override;

    // Starts anew, abandoning what was under way. `letters` as
    // parseGameCode gives them.
    void meet(const QString& relayHost, quint16 relayPort, const std::string& letters, Role role);
    // Nothing more is emitted for the meeting under way.
    void abandon();
    // Instead of the role's wait for the partner, from the next meeting on.
    void setPartnerBound(std::chrono::milliseconds bound);
    // Who takes both connections once met; with nobody set they are closed.
    void handOverTo(Taker taker) { taker_ = std::move(taker); }

signals:
    void failed(relay::RelayFailure failure, const QString& reason);

private:
    void onKey(const std::shared_ptr<const CodeKey>& key);
    void onPaired();
    void fail(RelayFailure failure, const QString& reason);

    CodeKeyJob keyJob_;
    RelayDialer game_;
    RelayDialer chat_;
    RelayStreamPtr gameStream_;
    RelayStreamPtr chatStream_;
    QString relayHost_;
    quint16 relayPort_ = 0;
    Role role_ = Role::Host;
    Taker taker_;
};

}  // namespace vexmoor::relay
