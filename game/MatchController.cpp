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
    state_.waitingForPartner = false;
    state_.localWon = false;
    state_.partnerWon = false;
    state_.gameOver = false;
}

void MatchController::playOwnMove(CellIndex n)
{
    if (state_.waitingForPartner || state_.gameOver)
        return;
    board_.place(n, localMark());
    sendMessage(std::to_string(n));
    // After sending on purpose: the player waits even when this move ended
    // the game and swapped his symbol.
    state_.waitingForPartner = true;
}

void MatchController::chooseX()
{
    state_.symbol = Symbol::X;
    state_.waitingForPartner = false;
}

void MatchController::chooseO()
{
    state_.symbol = Symbol::O;
    state_.waitingForPartner = true;
}

void MatchController::swapSymbol()
{
    if (state_.symbol == Symbol::X)
        chooseO();
    else
        chooseX();
}

void MatchController::sendMessage(const std::string& message)
{
    if (message != "C")
        judgeOwnMove();
    outbox_.post(message);
}

bool MatchController::enableNewGameWhenFull()
{
    const bool full = board_.markedCount() == 9;
    state_.newGameEnabled = full;
    return full;
}

void MatchController::judgeOwnMove()
{
    evaluate(CellColour::Green, state_.localWon, state_.won, ResultSound::GameWon, true);
}

void MatchController::judgePartnerMove()
{
    evaluate(CellColour::Red, state_.partnerWon, state_.lost, ResultSound::GameLost, false);
}

// The two judgements take the same steps in the same order; they differ in
// the colour of a line, the flag and counter it raises, its sound, and
// whether it lets this side start the next game.
void MatchController::evaluate(CellColour colour, bool& lineFound, int& counter,
                               ResultSound sound, bool newGameAfterLine)
{
    lineFound = board_.scanLines(colour);
    if (lineFound || enableNewGameWhenFull()) {
        swapSymbol();
        state_.gameOver = true;
    }
    if (lineFound) {
        ++counter;
        feedback_.playResultSound(sound);
    }
    if (enableNewGameWhenFull() && !state_.partnerWon && !state_.localWon) {
        ++state_.drawn;
        feedback_.playResultSound(ResultSound::GameDrawn);
    }
    if (lineFound)
        state_.newGameEnabled = newGameAfterLine;
}

void MatchController::startNewGame()
{
    state_.gameOver = false;
    const bool full = enableNewGameWhenFull();
    board_.reset();
    state_.waitingForPartner = state_.symbol == Symbol::O;
    if ((state_.localWon || full) && !state_.partnerWon)
        sendMessage("C");
    state_.localWon = false;
    state_.partnerWon = false;
}

void MatchController::applyPartnerLine(const std::string& text)
{
    if (text.empty())
        return;
    const char first = text.front();
    if (first == 'C') {
        state_.localWon = false;
        state_.newGameEnabled = true;
        startNewGame();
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
    feedback_.askForAttention();
    state_.waitingForPartner = false;
    judgePartnerMove();
}

}  // namespace vexmoor::game
