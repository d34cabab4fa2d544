#pragma once

#include "Board.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace vexmoor::game {

// How well the computer plays.
enum class Level {
    Easy,     // any free cell
    Medium,   // completes its own line, else blocks the partner's, else any
    Perfect,  // never loses, and wins as soon as it can
};

// Chooses the computer's move when it stands in for the partner.
//
// It sees the board as the partner would: a cell is free while it is
// enabled, whatever text was typed into it, and a taken cell belongs to
// whoever's mark it holds. A taken cell with any other text (the game never
// makes one) is counted as the opponent's, the cautious reading.
//
// Its chance comes only from its own generator, so a seed replays a game.
class ComputerPlayer {
public:
    ComputerPlayer(Level level, std::uint32_t seed);

    Level level() const { return level_; }
    void setLevel(Level level) { level_ = level; }

    // The cell to take with `mark` (kMarkX or kMarkO) on the computer's
    // turn; nothing when no cell is free.
    std::optional<CellIndex> chooseCell(const Board& board, std::string_view mark);

private:
    Level level_;
    std::mt19937 random_;
};

}  // namespace vexmoor::game
