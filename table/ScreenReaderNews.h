#pragma once

#include "game/Board.h"
#include "game/MatchState.h"
#include "table/TableView.h"

#include <optional>
#include <vector>

namespace vexmoor::table {

// What a screen reader is to be told, gathered while one event is handled:
// the partner's move or new game, seen on the board around his line; and,
// once the table is up to date, a counter that went up or the link coming
// or going since the reader was last told.
class ScreenReaderNews {
public:
    // The board before and after a partner's line was applied.
    void partnerLineApplied(const game::Board& before, const game::Board& after);
    // All that is to be told now that the table stands at `now`, in order;
    // the first call only takes note of where things stand.
    std::vector<News> take(const game::MatchState& now, bool linked);

private:
    std::optional<game::MatchState> lastTold_;
    bool linkedTold_ = false;
    std::vector<News> gathered_;
};

}  // namespace vexmoor::table
