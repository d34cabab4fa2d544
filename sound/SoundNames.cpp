/*
 * Maps the game's sound events to the names SoundPlayer loads them by.
 */
#include "sound/SoundNames.h"

namespace vexmoor::sound {

QString soundName(game::LinkSound sound)
{
    // No default, so compilers can warn of an enumerator without a case.
    switch (sound) {
    case game::LinkSound::Message: return QStringLiteral("message");
    case game::LinkSound::Connect: return QStringLiteral("connect");
    case game::LinkSound::Disconnect: return QStringLiteral("disconnect");
    }
    return {};
}

QString soundName(game::ResultSound sound)
{
    switch (sound) {
    // Reaches the output as "gamewon", since SoundPlayer lower-cases it.
    case game::ResultSound::GameWon: return QStringLiteral("GameWon");
    case game::ResultSound::GameLost: return QStringLiteral("BeepLst");
    case game::ResultSound::GameDrawn: return QStringLiteral("BeepDrw");
    }
    return {};
}

}  // namespace vexmoor::sound
