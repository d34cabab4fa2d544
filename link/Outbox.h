#pragma once

#include "game/MessagePoster.h"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor::link {

// Whoever sends what the outbox holds: told of every post.
class OutboxReader {
public:
    virtual void messagePosted() = 0;

protected:
    ~OutboxReader() = default;
};

// The one slot through which the player's messages go to whichever link
// takes them first. A message still pending when the next is posted is
// replaced, not queued. Used on the UI thread alone.
class Outbox : public game::MessagePoster {
public:
    void post(const std::string& text) override;
    std::optional<std::string> take();
    void discard();

    // Every attached reader is told of each post, so a move goes out at once.
    void attach(OutboxReader& reader);
    void detach(OutboxReader& reader);

private:
    std::vector<OutboxReader*> readers_;
    std::string text_;
    bool pending_ = false;
};

}  // namespace vexmoor::link
