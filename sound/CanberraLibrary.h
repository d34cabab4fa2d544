#pragma once

#include <canberra.h>

#include "glue/SharedLibrary.h"

namespace vexmoor::sound {

// The desktop's event-sound library (what GNOME and KDE ring their bell
// with), opened at run time when the bell is first rung where there is no
// X bell. Without it the bell stays silent, as it was.
struct CanberraLibrary {
#define VEXMOOR_CANBERRA_FUNCTIONS(X)                                              \
    X(ca_context_create) X(ca_context_set_driver) X(ca_context_change_props)       \
    X(ca_context_play) X(ca_context_destroy) X(ca_strerror)
    VEXMOOR_GLUE_FUNCTION_TABLE(CanberraLibrary, "libcanberra.so.0", VEXMOOR_CANBERRA_FUNCTIONS)
};

}  // namespace vexmoor::sound
