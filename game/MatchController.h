#pragma once

#include "Board.h"
#include "MatchState.h"
#include "Feedback.h"
#include "MessagePoster.h"

#include <string>

namespace vexmoor::game {

// Turns local clicks and partner lines into moves, evaluates the board,
// keeps the counters and swaps symbols. Runs on the UI thread only; the
// handler names are those of the window that calls them.
class MatchController {
public:
    MatchController(MessagePoster& outbox, Feedback& feedback);

    void EditClick(CellIndex n);             // Edit1Click .. Edit9Click
    void X1Click();
    void O1Click();
    void Clear1Click();                       // "Nieuw Spel"
    void ClientSocket1Read(const std::string& text);

    void Zend(const std::string& ch);
    void Compare();
    void Compare2();
    bool draw();

    const MatchState& state() const { return state_; }
    const Board& board() const { return board_; }
    Board& board() { return board_; }         // the window writes typed text
    // Start-up of the window: the four flags are cleared.
    void resetFlags();

private:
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
