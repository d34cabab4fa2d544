#pragma once

#include "game/MessagePoster.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::link {

class Wakeup;

// The one slot through which the UI thread hands a message to whichever
// network thread takes it first. A message still pending when the next is
// posted is replaced, not queued.
class Outbox : public game::MessagePoster {
public:
    void post(const std::string& text) override;
    std::optional<std::string> take();
    void discard();

    // Every attached Wakeup is raised by post(), so a waiting pump sends at
    // once. Shared, because post() raises them after letting go of the lock
    // (the woken pump's take() would otherwise wait for it).
    void attach(std::shared_ptr<Wakeup> wakeup);
    void detach(const std::shared_ptr<Wakeup>& wakeup);

private:
    std::vector<std::shared_ptr<Wakeup>> wakeups_;
    std::mutex mutex_;
    std::string text_;
    bool pending_ = false;
};

}  // namespace vexmoor::link
