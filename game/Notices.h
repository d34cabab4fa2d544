#pragma once

// What the layers below the window tell the user, by name only: the window
// holds the words and the sound layer the sound files, so a change of
// wording is one edit there.

namespace vexmoor::game {

// The status panel. Connecting and ConnectedTo are followed by an address.
enum class Status { Listening, ListenFailed, Connecting, ConnectedTo, InternalError };

// The sounds held in memory; muting silences them.
enum class LinkSound { Message, Connect, Disconnect };

// The sounds of a game's end; never muted.
enum class ResultSound { GameWon, GameLost, GameDrawn };

}  // namespace vexmoor::game
