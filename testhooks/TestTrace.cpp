/*
 * Prints one timestamped line per call when the environment asks for it.
 */
#include "testhooks/TestTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vexmoor::testhooks {

void testTrace(const std::string& what, const std::string& text)
{
    static const bool on = std::getenv("VEXMOOR_TEST_TRACE") != nullptr;
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld.%03ld %s: %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000000, what.c_str(),
                text.c_str());
    // Piped output is fully buffered, so unflushed lines would reach a waiting test late.
    std::fflush(stdout);
}

}  // namespace vexmoor::testhooks
