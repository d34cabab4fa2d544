#pragma once

#include "game/Notices.h"

#include <string>

namespace vexmoor::game {

// Sounds and the window flash that the match, the link and the side chat
// ask for. Muting is the implementation's business: callers always ask.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void playLinkSound(LinkSound sound) = 0;
    virtual void playResultSound(ResultSound sound) = 0;
    virtual void flashWindow() = 0;
};

// The window's status panel, which the link and the side chat both set;
// `address` follows Connecting and ConnectedTo.
class StatusPanel {
public:
    virtual ~StatusPanel() = default;
    virtual void setStatus(Status status, const std::string& address = {}) = 0;
};

}  // namespace vexmoor::game
