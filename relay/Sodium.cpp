#include "relay/Sodium.h"

#include <sodium.h>

#include <stdexcept>

namespace vexmoor::relay {

void requireSodium()
{
    // sodium_init() may be called again and from several threads; it
    // answers 1 when it was done before.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace vexmoor::relay
