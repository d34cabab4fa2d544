#pragma once

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include "glue/SharedLibrary.h"

namespace vexmoor::glue {

// The Wayland client library, as the program uses it beside Qt's Wayland
// platform: opened at run time (on a Wayland desktop Qt's platform plugin
// has it loaded already, and this is the same library), and never on X11.
// The protocol headers' inline requests call the library by name and so
// cannot be used; the requests are made through these pointers with the
// headers' opcodes.
struct WaylandClientLibrary {
#define VEXMOOR_WAYLAND_FUNCTIONS(X)                                                   \
    X(wl_proxy_marshal_flags) X(wl_proxy_add_listener) X(wl_proxy_get_version)         \
    X(wl_proxy_destroy) X(wl_display_flush) X(wl_registry_interface)
    VEXMOOR_GLUE_FUNCTION_TABLE(WaylandClientLibrary, "libwayland-client.so.0", VEXMOOR_WAYLAND_FUNCTIONS)
};

}  // namespace vexmoor::glue
