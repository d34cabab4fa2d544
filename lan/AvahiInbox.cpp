#include "lan/AvahiInbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vexmoor::lan {

AvahiInbox::AvahiInbox() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AvahiInbox::~AvahiInbox()
{
    if (fd_ >= 0)
        close(fd_);
}

void AvahiInbox::wake()
{
    const std::uint64_t one = 1;
    // Non-blocking: a counter that is already up wakes the reader anyway.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

Wanted AvahiInbox::take()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    return wanted_;
}

}  // namespace vexmoor::lan
