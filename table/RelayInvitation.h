#pragma once

#include "net/PartnerAddress.h"
#include "relay/RelayDialer.h"
#include "relay/RelayStream.h"
#include "relay/Secrets.h"
#include "table/TableView.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor::relay {
class RelayMeeting;
}

namespace vexmoor::table {

// Meeting the partner at the relay by game code, one meeting at a time: the
// host's invitation with a new code, or the guest's code typed where an
// address goes. Either is met (both channels paired, named by the code as
// the player saw it), fails for a reason the player is told, or is given up
// here; exactly one of these is told per meeting, the first two from the
// event loop.
class RelayInvitation {
public:
    class Events {
    public:
        virtual ~Events() = default;
        virtual void metAtRelay(relay::Role role, relay::RelayStreamPtr game, relay::RelayStreamPtr chat) = 0;
        virtual void relayFailed(relay::Role role, RelayProblem problem, const std::string& reason) = 0;
        virtual void relayAbandoned(relay::Role role) = 0;
    };

    // No relay: nobody is met, and each attempt is told as NoRelay, at once.
    // `partnerBound` (0 for the dialer's own) is how long each side waits
    // for the other.
    RelayInvitation(std::optional<net::PartnerAddress> relay, std::chrono::milliseconds partnerBound,
                    Events& events);
    ~RelayInvitation();
    RelayInvitation(const RelayInvitation&) = delete;
    RelayInvitation& operator=(const RelayInvitation&) = delete;

    bool relaySet() const { return relay_.has_value(); }
    // Another relay from now on; a meeting under way at the old one is
    // given up, told as abandoned.
    void setRelay(std::optional<net::PartnerAddress> relay);
    // The host: a new code to show, the meeting under way; nullopt, with
    // NoRelay told, where no relay is set. What was under way is given up.
    std::optional<std::string> invite();
    // The guest: `typed` when it is a game code (else false, and nothing
    // happens); the meeting under way, or NoRelay told.
    bool meetByCode(const std::string& typed);
    // Gives up the meeting under way, told as abandoned; the second only
    // the guest's (the host's invitation stays open under a dialog, its own
    // window first, though the listening ends).
    void abandon();
    void abandonJoining();
    // Gives up the meeting under way without a word.
    void close();

    std::optional<relay::Role> meetingAs() const { return meetingAs_; }

private:
    void meet(const std::string& letters, relay::Role role, const std::string& shownAs);
    void onMet(relay::RelayStreamPtr game, relay::RelayStreamPtr chat);
    void onFailed(relay::RelayFailure failure, const QString& reason);

    std::optional<net::PartnerAddress> relay_;
    Events& events_;
    std::unique_ptr<relay::RelayMeeting> meeting_;
    std::optional<relay::Role> meetingAs_;
    std::string shownAs_;  // the code as the player saw it
};

}  // namespace vexmoor::table
