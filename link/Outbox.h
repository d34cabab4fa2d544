#pragma once

#include "game/Ports.h"

#include <mutex>
#include <optional>
#include <string>

namespace vexmoor::link {

// The one slot through which the UI thread hands a message to whichever
// network thread takes it first. A message still pending when the next is
// posted is replaced, not queued.
class Outbox : public game::MessagePoster {
public:
    void post(const std::string& text) override;
    std::optional<std::string> take();
    void discard();

private:
    std::mutex mutex_;
    std::string text_;
    bool pending_ = false;
};

}  // namespace vexmoor::link
