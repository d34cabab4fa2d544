#pragma once

#include "game/MatchState.h"

namespace vexmoor::table {

// Whose move it is, or what the player waits for. Nothing on the wire says
// it; it follows from this copy's own match and from who sits opposite.
enum class Turn {
    Yours,             // he may place his mark
    PartnersMove,      // he moved and waits for the partner, who may be waiting too
    ComputersMove,
    NobodysMove,       // he waits, and no partner is linked to move
    YourNewGame,       // the game is over and "Nieuw Spel" is his to choose
    PartnersNewGame,   // the game is over and the partner starts the next
    ComputersNewGame,  // the computer won: it starts the next game
    NoNewGame,         // the game is over and nobody is linked to start the next
};

// Who sits opposite the player.
enum class Opposite { Nobody, Partner, Computer };  // turnOf counts on this order

Turn turnOf(const game::MatchState& match, Opposite opposite);

}  // namespace vexmoor::table
