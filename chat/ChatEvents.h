#pragma once

#include "connection/SocketError.h"
#include "game/Feedback.h"

#include <string>

namespace vexmoor::chat {

// What the side-chat listener asks of the window, on the UI thread,
// besides the status panel. Sounds and the flash go through game::Feedback.
class ChatEvents : public game::StatusEvents {
public:
    virtual void showSocketError(connection::SocketError error) = 0;  // an error box; never waits for the user
    virtual void chatLogChanged() = 0;                     // the log has new content
};

}  // namespace vexmoor::chat
