#include "net/SystemError.h"

#include <cstring>

namespace vexmoor::net {

std::string systemErrorText(int error)
{
    // The GNU strerror_r: the link's threads and the UI thread ask at the
    // same time, and strerror may share one buffer between them.
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace vexmoor::net
