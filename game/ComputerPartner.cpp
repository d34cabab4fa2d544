#include "game/ComputerPartner.h"

namespace vexmoor::game {

ComputerPartner::ComputerPartner(Level level, std::uint32_t seed, Symbol playersSymbol,
                                 ToPlayer toPlayer, Schedule schedule, std::chrono::milliseconds pause)
    : toPlayer_(std::move(toPlayer)), schedule_(std::move(schedule)), pause_(pause),
      player_(level, seed)
{
    if (playersSymbol == Symbol::X)
        match_.chooseO();
    else
        match_.chooseX();
    decideSoon();
}

void ComputerPartner::post(const std::string& text)
{
    match_.applyPartnerLine(text);
    decideSoon();
}

void ComputerPartner::Lines::post(const std::string& text)
{
    owner.later(std::chrono::milliseconds(0), [&owner = owner, text] { owner.toPlayer_(text); });
}

// Where a person at the other copy would act: his turn in a game that goes
// on, or the new game after one he won. After a draw or the player's win
// the player starts the next game, as with a person.
bool ComputerPartner::due() const
{
    const MatchState& s = match_.state();
    return s.gameOver ? s.localWon : !s.waitingForPartner;
}

void ComputerPartner::decideSoon()
{
    if (deciding_ || !due())
        return;
    deciding_ = true;
    later(pause_, [this] { decide(); });
}

void ComputerPartner::decide()
{
    deciding_ = false;
    if (!due())
        return;
    const MatchState& s = match_.state();
    if (s.gameOver) {
        match_.startNewGame();
    } else {
        const char* mark = s.symbol == Symbol::X ? kMarkX : kMarkO;
        if (const auto cell = player_.chooseCell(match_.board(), mark))
            match_.playOwnMove(*cell);
    }
    decideSoon();
}

void ComputerPartner::later(std::chrono::milliseconds delay, std::function<void()> work)
{
    schedule_(delay, [alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

}  // namespace vexmoor::game
