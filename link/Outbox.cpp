#include "link/Outbox.h"
#include "link/Wakeup.h"

#include <algorithm>

namespace vexmoor::link {

void Outbox::post(const std::string& text)
{
    std::vector<std::shared_ptr<Wakeup>> wakeups;
    {
        std::lock_guard lock(mutex_);
        text_ = text;
        pending_ = true;
        wakeups = wakeups_;
    }
    for (const auto& wakeup : wakeups)
        wakeup->notify();
}

std::optional<std::string> Outbox::take()
{
    std::lock_guard lock(mutex_);
    if (!pending_)
        return std::nullopt;
    pending_ = false;
    return text_;
}

void Outbox::discard()
{
    std::lock_guard lock(mutex_);
    pending_ = false;
}

void Outbox::attach(std::shared_ptr<Wakeup> wakeup)
{
    std::lock_guard lock(mutex_);
    wakeups_.push_back(std::move(wakeup));
}

void Outbox::detach(const std::shared_ptr<Wakeup>& wakeup)
{
    std::lock_guard lock(mutex_);
    std::erase(wakeups_, wakeup);
}

}  // namespace vexmoor::link
