#pragma once

#include "game/Notices.h"

#include <string>

namespace vexmoor::game {

// Sounds and the player's attention (the window flashes) that the match,
// the link and the side chat ask for. Muting is the implementation's
// business: callers always ask.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void playLinkSound(LinkSound sound) = 0;
    virtual void playResultSound(ResultSound sound) = 0;
    virtual void askForAttention() = 0;
};

// Where the link or the side chat stands, as each tells its owner (the
// window shows it in its status panel); `address` follows Connecting and
// ConnectedTo.
class StatusEvents {
public:
    virtual ~StatusEvents() = default;
    virtual void setStatus(Status status, const std::string& address = {}) = 0;
};

}  // namespace vexmoor::game
