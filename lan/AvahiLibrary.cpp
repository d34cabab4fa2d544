#include "lan/AvahiLibrary.h"

#include <dlfcn.h>

namespace vexmoor::lan {

namespace {

struct Loaded {
    AvahiLibrary library;
    bool ok = false;
    std::string why;

    Loaded()
    {
        // Kept open for the program's life: the daemon connection's
        // callbacks live in it.
        void* handle = dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            why = error ? error : "libavahi-client.so.3 not found";
            return;
        }
#define VEXMOOR_AVAHI_LOOKUP(name)                                                     \
        library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
        if (!library.name) {                                                           \
            why = "libavahi-client.so.3 lacks " #name;                                 \
            return;                                                                    \
        }
        VEXMOOR_AVAHI_FUNCTIONS(VEXMOOR_AVAHI_LOOKUP)
#undef VEXMOOR_AVAHI_LOOKUP
        ok = true;
    }
};

}  // namespace

const AvahiLibrary* AvahiLibrary::get(std::string& why)
{
    static const Loaded loaded;
    why = loaded.why;
    return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace vexmoor::lan
