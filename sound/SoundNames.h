#pragma once

#include "game/Notices.h"

#include <QString>

#include <array>

namespace vexmoor::sound {

// The name a sound is stored under (its file, matched without regard to
// case), for what the layers below the window name; SoundPlayer plays it
// by this name.
QString soundName(game::LinkSound sound);
QString soundName(game::ResultSound sound);

// The sounds read into memory at start-up, in this order.
inline constexpr std::array<game::LinkSound, 3> kLinkSounds{
    game::LinkSound::Message, game::LinkSound::Connect, game::LinkSound::Disconnect};

}  // namespace vexmoor::sound
