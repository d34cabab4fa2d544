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
    evaluate(CellColour::Green, state_.FLocalWon, state_.won, ResultSound::GameWon, true);
}

void MatchController::Compare2()
{
    evaluate(CellColour::Red, state_.FRemoteWon, state_.lost, ResultSound::BeepLst, false);
}

// The two evaluations take the same steps in the same order; they differ in
// the colour of a line, the flag and counter it raises, its sound, and
// whether it lets this side start the next game.
void MatchController::evaluate(CellColour colour, bool& lineFound, int& counter,
                               ResultSound sound, bool newGameAfterLine)
{
    lineFound = board_.scanLines(colour);
    if (lineFound || draw()) {
        swapSymbol();
        state_.GameOver = true;
    }
    if (lineFound) {
        ++counter;
        feedback_.playResultSound(sound);
    }
    if (draw() && !state_.FRemoteWon && !state_.FLocalWon) {
        ++state_.drawn;
        feedback_.playResultSound(ResultSound::BeepDrw);
    }
    if (lineFound)
        state_.newGameEnabled = newGameAfterLine;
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
    feedback_.playLinkSound(LinkSound::Message);
    feedback_.flashWindow();
    state_.FWaiting = false;
    Compare2();
}

}  // namespace vexmoor::game
