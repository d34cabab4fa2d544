#include "link/Outbox.h"

#include <algorithm>

namespace vexmoor::link {

void Outbox::post(const std::string& text)
{
    text_ = text;
    pending_ = true;
    // A reader may attach or detach others while it sends; each is asked
    // in turn, and the first to take it sends it.
    const std::vector<OutboxReader*> readers = readers_;
    for (OutboxReader* reader : readers) {
        if (!pending_)
            break;
        if (std::find(readers_.begin(), readers_.end(), reader) != readers_.end())
            reader->messagePosted();
    }
}

std::optional<std::string> Outbox::take()
{
    if (!pending_)
        return std::nullopt;
    pending_ = false;
    return text_;
}

void Outbox::discard()
{
    pending_ = false;
}

void Outbox::attach(OutboxReader& reader)
{
    readers_.push_back(&reader);
}

void Outbox::detach(OutboxReader& reader)
{
    std::erase(readers_, &reader);
}

}  // namespace vexmoor::link
