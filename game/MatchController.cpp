#include "MatchController.h"

namespace vexmoor::game {

MatchController::MatchController(MessagePoster& outbox, Feedback& feedback)
    : outbox_(outbox), feedback_(feedback)
{
}

std::string MatchController::localMark() const
{
    return state_.symbol == Symbol::X ? kMarkX : kMarkO;
}

std::string MatchController::partnerMark() const
{
    return state_.symbol == Symbol::X ? kMarkO : kMarkX;
}

void MatchController::resetFlags()
{
    state_.FWaiting = false;
    state_.FLocalWon = false;
    state_.FRemoteWon = false;
    state_.GameOver = false;
}

void MatchController::EditClick(CellIndex n)
{
    if (state_.FWaiting || state_.GameOver)
        return;
    board_.place(n, localMark());
    Zend(std::to_string(n));
    // After Zend on purpose: the player waits even when this move ended the
    // game and swapped his symbol.
    state_.FWaiting = true;
}

void MatchController::X1Click()
{
    state_.symbol = Symbol::X;
    state_.FWaiting = false;
}

void MatchController::O1Click()
{
    state_.symbol = Symbol::O;
    state_.FWaiting = true;
}

void MatchController::swapSymbol()
{
    if (state_.symbol == Symbol::X)
        O1Click();
    else
        X1Click();
}

void MatchController::Zend(const std::string& ch)
{
    if (ch != "C")
        Compare();
    outbox_.post(ch);
}

bool MatchController::draw()
{
    const bool full = board_.markedCount() == 9;
    state_.newGameEnabled = full;
    return full;
}

void MatchController::Compare()
{
    state_.FLocalWon = board_.scanLines(CellColour::Green);
    if (state_.FLocalWon || draw()) {
        swapSymbol();
        state_.GameOver = true;
    }
    if (state_.FLocalWon) {
        ++state_.won;
        feedback_.playResultSound("GameWon");
    }
    if (draw() && !state_.FRemoteWon && !state_.FLocalWon) {
        ++state_.drawn;
        feedback_.playResultSound("BeepDrw");
    }
    if (state_.FLocalWon)
        state_.newGameEnabled = true;
}

void MatchController::Compare2()
{
    state_.FRemoteWon = board_.scanLines(CellColour::Red);
    if (state_.FRemoteWon || draw()) {
        swapSymbol();
        state_.GameOver = true;
    }
    if (state_.FRemoteWon) {
        ++state_.lost;
        feedback_.playResultSound("BeepLst");
    }
    if (draw() && !state_.FRemoteWon && !state_.FLocalWon) {
        ++state_.drawn;
        feedback_.playResultSound("BeepDrw");
    }
    if (state_.FRemoteWon)
        state_.newGameEnabled = false;
}

void MatchController::Clear1Click()
{
    state_.GameOver = false;
    const bool full = draw();
    board_.reset();
    state_.FWaiting = state_.symbol == Symbol::O;
    if ((state_.FLocalWon || full) && !state_.FRemoteWon)
        Zend("C");
    state_.FLocalWon = false;
    state_.FRemoteWon = false;
}

void MatchController::ClientSocket1Read(const std::string& text)
{
    if (text.empty())
        return;
    const char first = text.front();
    if (first == 'C') {
        state_.FLocalWon = false;
        state_.newGameEnabled = true;
        Clear1Click();
        return;
    }
    if (first < '1' || first > '9')
        return;

    const CellIndex n = first - '0';
    // A move for a taken cell changes nothing at all. Evaluating the
    // unchanged board again would count a standing line or a full board a
    // second time, so any repeated line could inflate the counters.
    if (!board_.enabled(n))
        return;
    board_.place(n, partnerMark());
    feedback_.playLinkSound("message");
    feedback_.flashWindow();
    state_.FWaiting = false;
    Compare2();
}

}  // namespace vexmoor::game
