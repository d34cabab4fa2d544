/*
 * Looks up Avahi's functions by name on the first get() and keeps the outcome, so a failure is not
 * retried.
 */
#include "lan/AvahiLibrary.h"

#include "glue/SharedLibrary.h"

namespace vexmoor::lan {

const AvahiLibrary* AvahiLibrary::get(std::string& why)
{
    static const glue::FunctionTable<AvahiLibrary> loaded(
        "libavahi-client.so.3", [](glue::SharedLibrary& library, AvahiLibrary& table) {
#define VEXMOOR_AVAHI_LOOKUP(name) library.find(table.name, #name) &&
            // The closing true ends the && chain, which stops at the first name not found.
            return VEXMOOR_AVAHI_FUNCTIONS(VEXMOOR_AVAHI_LOOKUP) true;
#undef VEXMOOR_AVAHI_LOOKUP
        });
    return loaded.get(why);
}

}  // namespace vexmoor::lan
