/*
 * Opens the sound server's client library at run time and fills a table of function pointers,
 * once, on the first get(); later calls return the same table or the same failure.
 */
#include "ui/PulseLibrary.h"

#include <dlfcn.h>

namespace vexmoor::ui {

namespace {

struct Loaded {
    PulseLibrary library;
    bool ok = false;
    std::string why;

    Loaded()
    {
        // Kept open for the program's life: the connection's callbacks run
        // through it.
        void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            why = error ? error : "libpulse.so.0 not found";
            return;
        }
// Each listed name must be both a member of PulseLibrary and an exported symbol; the first one
// missing leaves ok false, so get() never hands out a half-filled table.
#define VEXMOOR_PULSE_LOOKUP(name)                                                     \
        library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
        if (!library.name) {                                                           \
            why = "libpulse.so.0 lacks " #name;                                        \
            return;                                                                    \
        }
        VEXMOOR_PULSE_FUNCTIONS(VEXMOOR_PULSE_LOOKUP)
#undef VEXMOOR_PULSE_LOOKUP
        ok = true;
    }
};

}  // namespace

const PulseLibrary* PulseLibrary::get(std::string& why)
{
    static const Loaded loaded;
    why = loaded.why;
    return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace vexmoor::ui
