#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant stops the run at once, so the fuzzer keeps the input
// that led there. Works the same in the libFuzzer build and the replay.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,      \
                         #condition);                                                  \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
