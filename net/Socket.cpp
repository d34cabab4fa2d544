#include "net/Socket.h"

#include <unistd.h>

namespace vexmoor::net {

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int Socket::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::close()
{
    // No retry on EINTR: on Linux the descriptor is gone either way, and a
    // second close could hit a descriptor another thread just opened.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace vexmoor::net
