#pragma once

#include "chat/SocketError.h"
#include "game/Notices.h"
#include "link/Problem.h"

#include <QString>

#include <array>

// The words the user reads and the sounds he hears, for what the layers
// below the window name. The one place to change a wording.
namespace vexmoor::ui {

// The status panel's text; `address` follows "Verbonden met: ".
QString statusText(game::Status status, const QString& address = {});

// The message box for a problem of the game link, with its reason.
QString problemText(const link::Problem& problem);
// The error box for a side-chat client that failed, by its number.
QString socketErrorText(chat::SocketError error);

// The name a sound is stored under (its file, matched without regard to
// case); the name SoundPlayer plays it by.
QString soundName(game::LinkSound sound);
QString soundName(game::ResultSound sound);

// The chat panel's words. Where a text takes them, %1 is the partner's
// address and %2 the system's reason.
enum class ChatText {
    OwnMark,        // before each line this side sent
    ReceivedMark,   // before each line that arrived
    AddressLabel,
    NoAddress,
    Connecting,     // %1
    Connected,      // %1
    CannotConnect,  // %1, %2
    RefusedHint,    // follows CannotConnect when the partner refused
    Dropped,        // %1
    NotListening,   // %1 is why the listener could not start
};
QString chatText(ChatText text);

// The sounds read into memory at start-up, in this order.
inline constexpr std::array<game::LinkSound, 3> kLinkSounds{
    game::LinkSound::Message, game::LinkSound::Connect, game::LinkSound::Disconnect};

}  // namespace vexmoor::ui
