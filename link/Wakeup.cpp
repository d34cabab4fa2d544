#include "link/Wakeup.h"
#include "link/LinkError.h"
#include "net/SystemError.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vexmoor::link {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!fd_.valid())
        throw LinkError(net::systemErrorText(errno));
}

void Wakeup::notify()
{
    const std::uint64_t one = 1;
    // EAGAIN means the counter is already raised, which is all we want.
    while (::write(fd_.fd(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Wakeup::drain()
{
    std::uint64_t count = 0;
    while (::read(fd_.fd(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace vexmoor::link
