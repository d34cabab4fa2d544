#pragma once

namespace vexmoor::game {

enum class Symbol { X, O };

// The state of the match on this copy. Each copy keeps its own: nothing on
// the wire says who holds which symbol or whose turn it is.
struct MatchState {
    Symbol symbol = Symbol::X;       // the "X" / "O" check marks
    bool waitingForPartner = false;  // moved, waiting for the partner
    bool localWon = false;           // judging the player's move found a line
    bool partnerWon = false;         // judging the partner's move found a line
    bool gameOver = false;
    int won = 0;
    int lost = 0;
    int drawn = 0;
    bool newGameEnabled = true; // "Nieuw Spel"
};

}  // namespace vexmoor::game
