#pragma once

#include "game/MessagePoster.h"

#include <string>

namespace vexmoor::game {

// Where the player's messages go: to the computer while it plays the
// partner, else over the game link.
class PartnerRoute : public MessagePoster {
public:
    explicit PartnerRoute(MessagePoster& link) : link_(link) {}

    void setComputer(MessagePoster* computer) { computer_ = computer; }
    bool toComputer() const { return computer_ != nullptr; }

    void post(const std::string& text) override { (computer_ ? *computer_ : link_).post(text); }

private:
    MessagePoster& link_;
    MessagePoster* computer_ = nullptr;
};

}  // namespace vexmoor::game
