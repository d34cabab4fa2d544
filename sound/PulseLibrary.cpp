/*
 * Fills the table of libpulse functions once, on the first call for it.
 */
#include "sound/PulseLibrary.h"

#include "glue/SharedLibrary.h"

namespace vexmoor::sound {

const PulseLibrary* PulseLibrary::get(std::string& why)
{
    static const glue::FunctionTable<PulseLibrary> loaded(
        "libpulse.so.0", [](glue::SharedLibrary& library, PulseLibrary& table) {
// Each lookup ends in &&, so the first name not found stops the rest.
#define VEXMOOR_PULSE_LOOKUP(name) library.find(table.name, #name) &&
            return VEXMOOR_PULSE_FUNCTIONS(VEXMOOR_PULSE_LOOKUP) true;
#undef VEXMOOR_PULSE_LOOKUP
        });
    return loaded.get(why);
}

}  // namespace vexmoor::sound
