#pragma once

#include "game/ComputerPartner.h"
#include "game/ComputerPlayer.h"
#include "game/MatchState.h"
#include "game/PartnerRoute.h"
#include "table/QueuedCalls.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vexmoor::table {

// The partner's seat when the computer takes it: while it sits, the
// player's messages go to it and its lines come back the way a partner's
// do; when it leaves, whatever it still meant to do goes with it. Its level
// is kept whether it sits or not.
class ComputerSeat {
public:
    // Its work runs on `context`'s thread, as queued calls and timers that
    // go with the context. `seed` fixes its chance (tests); `pause` is how
    // long it thinks.
    ComputerSeat(QObject& context, game::PartnerRoute& route, game::Level level,
                 std::chrono::milliseconds pause, std::optional<std::uint32_t> seed);
    ~ComputerSeat();
    ComputerSeat(const ComputerSeat&) = delete;
    ComputerSeat& operator=(const ComputerSeat&) = delete;

    // The computer takes the symbol the player does not hold.
    void take(game::Symbol playersSymbol, game::ComputerPartner::ToPlayer toPlayer);
    void leave();

    bool taken() const { return computer_ != nullptr; }
    game::Level level() const { return level_; }
    void setLevel(game::Level level);

private:
    void schedule(std::chrono::milliseconds delay, std::function<void()> work);

    QObject& context_;
    QueuedCalls queued_;
    game::PartnerRoute& route_;
    game::Level level_;
    const std::chrono::milliseconds pause_;
    const std::optional<std::uint32_t> seed_;
    std::unique_ptr<game::ComputerPartner> computer_;
};

}  // namespace vexmoor::table
