#include "table/Turn.h"

namespace vexmoor::table {

// A finished game ignores the waiting flag: clicks wait for the next game,
// which is the player's when "Nieuw Spel" is, else whoever sits opposite.
Turn turnOf(const game::MatchState& match, Opposite opposite)
{
    if (match.gameOver) {
        if (match.newGameEnabled)
            return Turn::YourNewGame;
        switch (opposite) {
        case Opposite::Partner: return Turn::PartnersNewGame;
        case Opposite::Computer: return Turn::ComputersNewGame;
        case Opposite::Nobody: break;
        }
        return Turn::NoNewGame;
    }
    if (!match.waitingForPartner)
        return Turn::Yours;
    switch (opposite) {
    case Opposite::Partner: return Turn::PartnersMove;
    case Opposite::Computer: return Turn::ComputersMove;
    case Opposite::Nobody: break;
    }
    return Turn::NobodysMove;
}

}  // namespace vexmoor::table
