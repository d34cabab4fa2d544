#pragma once

#include "chat/SocketError.h"
#include "game/Notices.h"

#include <string>

namespace vexmoor::chat {

// What the side-chat listener asks of the window, on the UI thread.
// Sounds and the flash go through game::Feedback.
class ChatEvents {
public:
    virtual ~ChatEvents() = default;
    // The status panel; `address` follows ConnectedTo.
    virtual void setStatus(game::Status status, const std::string& address = {}) = 0;
    virtual void showSocketError(SocketError error) = 0;  // an error box; never waits for the user
    virtual void chatLogChanged() = 0;                     // the log has new content
};

}  // namespace vexmoor::chat
