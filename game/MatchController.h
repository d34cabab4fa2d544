#pragma once

#include "Board.h"
#include "MatchState.h"
#include "Feedback.h"
#include "MessagePoster.h"

#include <string>

namespace vexmoor::game {

// Turns local clicks and partner lines into moves, judges the board,
// keeps the counters and swaps symbols. Runs on the UI thread only.
class MatchController {
public:
    MatchController(MessagePoster& outbox, Feedback& feedback);

    // The player places his mark on cell n (when it is his turn).
    void playOwnMove(CellIndex n);
    // The "X" and "O" menu items: the holder of X moves first.
    void chooseX();
    void chooseO();
    void startNewGame();                       // "Nieuw Spel"
    // A line the partner sent: a move "1".."9" or "C" for a new game.
    void applyPartnerLine(const std::string& text);

    // Sends a message for the partner; a move is judged on this side first.
    void sendMessage(const std::string& message);
    // After the player's move: his line turns green and counts as won.
    void judgeOwnMove();
    // After the partner's move: the partner's line turns red and counts as lost.
    void judgePartnerMove();

    const MatchState& state() const { return state_; }
    const Board& board() const { return board_; }
    Board& board() { return board_; }         // the window writes typed text
    // Start-up of the window: the four flags are cleared.
    void resetFlags();

private:
    // "Nieuw Spel" is enabled exactly while the board is full; returns
    // whether it is.
    bool enableNewGameWhenFull();
    std::string localMark() const;
    std::string partnerMark() const;
    void swapSymbol();
    void evaluate(CellColour colour, bool& lineFound, int& counter, ResultSound sound,
                  bool newGameAfterLine);

    MessagePoster& outbox_;
    Feedback& feedback_;
    Board board_;
    MatchState state_;
};

}  // namespace vexmoor::game
