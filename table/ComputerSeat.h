#pragma once

#include "game/ComputerPartner.h"
#include "game/ComputerPlayer.h"
#include "game/MatchState.h"
#include "game/PartnerRoute.h"
#include "table/QueuedCalls.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor::table {

// The partner's seat when the computer takes it: while it sits, the
// player's messages go to it and its lines come back the way a partner's
// do; when it leaves, whatever it still meant to do goes with it. Its level
// is kept whether it sits or not.
//
// A person who wins sees his line and then chooses "Nieuw Spel"; the
// computer would clear the board of its win a moment later. So its new
// game, and whatever it sends after it, waits while that board stands:
// `winShown`, or until the player clicks the board.
class ComputerSeat {
public:
    // Its work runs on `context`'s thread, as queued calls and timers that
    // go with the context. `seed` fixes its chance (tests); `pause` is how
    // long it thinks.
    ComputerSeat(QObject& context, game::PartnerRoute& route, game::Level level,
                 std::chrono::milliseconds pause, std::chrono::milliseconds winShown,
                 std::optional<std::uint32_t> seed);
    ~ComputerSeat();
    ComputerSeat(const ComputerSeat&) = delete;
    ComputerSeat& operator=(const ComputerSeat&) = delete;

    // The computer takes the symbol the player does not hold; `player` is
    // the player's match, which lives as long as the seat.
    void take(const game::MatchState& player, game::ComputerPartner::ToPlayer toPlayer);
    void leave();

    bool taken() const { return computer_ != nullptr; }
    game::Level level() const { return level_; }
    void setLevel(game::Level level);

    // The board of the computer's win stands, its next game held back.
    bool showsItsWin() const { return !held_.empty(); }
    // The player clicked the board: he has seen it.
    void playerClicked() { passHeldLines(); }

private:
    void schedule(std::chrono::milliseconds delay, std::function<void()> work);
    void toPlayer(const std::string& line);
    void passHeldLines();

    QObject& context_;
    QueuedCalls queued_;
    game::PartnerRoute& route_;
    game::Level level_;
    const std::chrono::milliseconds pause_;
    const std::chrono::milliseconds winShown_;
    const std::optional<std::uint32_t> seed_;
    const game::MatchState* player_ = nullptr;
    game::ComputerPartner::ToPlayer toPlayer_;
    std::deque<std::string> held_;  // its lines while the board of its win stands
    QTimer winTimer_;
    std::unique_ptr<game::ComputerPartner> computer_;
};

}  // namespace vexmoor::table
