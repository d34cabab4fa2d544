#include "table/Turn.h"

namespace vexmoor::table {

// A finished game ignores the waiting flag: clicks wait for the next game,
// which is the player's when "Nieuw Spel" is, else whoever sits opposite's.
Turn turnOf(const game::MatchState& match, Opposite opposite)
{
    if (match.gameOver && match.newGameEnabled)
        return Turn::YourNewGame;
    if (!match.gameOver && !match.waitingForPartner)
        return Turn::Yours;
    // By who sits opposite, in the order of `Opposite`.
    constexpr Turn forAMove[] = {Turn::NobodysMove, Turn::PartnersMove, Turn::ComputersMove};
    constexpr Turn forAGame[] = {Turn::NoNewGame, Turn::PartnersNewGame, Turn::ComputersNewGame};
    return (match.gameOver ? forAGame : forAMove)[static_cast<int>(opposite)];
}

}  // namespace vexmoor::table
