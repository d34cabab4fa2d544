#pragma once

#include "game/Notices.h"

#include <QString>

// The words the user reads, for what the layers below the window name. The
// one place to change a wording. (The sounds' files are named in the sound
// layer, sound/SoundNames.h.)
namespace vexmoor::ui {

// The status panel's text; `address` follows "Verbonden met: ".
QString statusText(game::Status status, const QString& address = {});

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

}  // namespace vexmoor::ui
