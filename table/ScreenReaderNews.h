#pragma once

#include "game/Board.h"
#include "game/MatchState.h"
#include "table/TableView.h"

#include <optional>
#include <vector>

namespace vexmoor::table {

// What a screen reader is to be told, gathered while one event is handled:
// the partner's move or new game, seen on the board around his line; and,
// once the table is up to date, a counter that went up, the link coming or
// going, the copy becoming unreachable and a chat line unseen, each since
// the reader was last told.
class ScreenReaderNews {
public:
    // Where the table stands beside the match.
    struct Standing {
        bool linked = false;
        // A partner can reach this copy (its game server listens), is
        // linked, or is being reached.
        bool reachable = true;
        bool chatUnread = false;
    };

    // The board before and after a partner's line was applied.
    void partnerLineApplied(const game::Board& before, const game::Board& after);
    // All that is to be told now that the table stands at `now`, in order;
    // the first call only takes note of where things stand.
    std::vector<News> take(const game::MatchState& now, const Standing& standing);

private:
    std::optional<game::MatchState> lastTold_;
    Standing standingTold_;
    std::vector<News> gathered_;
};

}  // namespace vexmoor::table
