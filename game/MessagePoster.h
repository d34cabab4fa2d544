#pragma once

#include <string>

namespace vexmoor::game {

// Where the match sends its messages for the partner ("1".."9", "C").
class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual void post(const std::string& text) = 0;
};

}  // namespace vexmoor::game
