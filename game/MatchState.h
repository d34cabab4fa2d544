#pragma once

namespace vexmoor::game {

enum class Symbol { X, O };

// The state of the match on this copy. Each copy keeps its own: nothing on
// the wire says who holds which symbol or whose turn it is.
struct MatchState {
    Symbol symbol = Symbol::X;  // the "X" / "O" check marks
    bool FWaiting = false;      // moved, waiting for the partner
    bool FLocalWon = false;     // the last local evaluation found a line
    bool FRemoteWon = false;    // the last partner evaluation found a line
    bool GameOver = false;
    int won = 0;
    int lost = 0;
    int drawn = 0;
    bool newGameEnabled = true; // "Nieuw Spel"
};

}  // namespace vexmoor::game
