/*
 * Opens a C library with dlopen() and keeps the reason for the latest failure, which a later
 * successful lookup does not clear.
 */
#include "glue/SharedLibrary.h"

#include <dlfcn.h>

namespace vexmoor::glue {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname)
{
    // RTLD_NOW makes unresolved functions fail here and not at a later call.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* error = dlerror();
        why_ = error ? error : soname_ + " not found";
    }
}

void* SharedLibrary::symbol(const char* name)
{
    if (!handle_)
        return nullptr;
    void* found = dlsym(handle_, name);
    if (!found)
        why_ = soname_ + " lacks " + name;
    return found;
}

}  // namespace vexmoor::glue
