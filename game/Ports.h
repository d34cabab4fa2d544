#pragma once

#include <string>

namespace vexmoor::game {

// Where the match sends its messages for the partner ("1".."9", "C").
class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual void post(const std::string& text) = 0;
};

// Sounds and the window flash the match asks for. Muting is the
// implementation's business: the match always asks.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void playLinkSound(const std::string& name) = 0;   // "message", "connect", "disconnect"
    virtual void playResultSound(const std::string& name) = 0; // "GameWon", "BeepLst", "BeepDrw"
    virtual void flashWindow() = 0;
};

}  // namespace vexmoor::game
