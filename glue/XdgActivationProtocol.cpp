// The xdg-activation protocol's interfaces, as wayland-scanner writes them
// from Debian's wayland-protocols at build time.
//
// The generated tables name the core interfaces wl_surface and wl_seat for
// the requests' object arguments. The client library is not linked, so
// these are the library's names for them, standing in: for an object
// argument of a request the library writes the object's id and reads
// nothing of its interface, and it compares an event's object arguments
// with their interface by name alone (this protocol's one event has none).
// The surface itself is Qt's.
#include <wayland-util.h>

extern "C" {

extern const wl_interface vexmoor_wl_surface_interface;
extern const wl_interface vexmoor_wl_seat_interface;
const wl_interface vexmoor_wl_surface_interface = {"wl_surface", 6, 0, nullptr, 0, nullptr};
const wl_interface vexmoor_wl_seat_interface = {"wl_seat", 8, 0, nullptr, 0, nullptr};

// Declared first, as the generated code defines them (hidden from other
// libraries), so that the definitions have external linkage in C++.
extern const wl_interface xdg_activation_v1_interface __attribute__((visibility("hidden")));
extern const wl_interface xdg_activation_token_v1_interface __attribute__((visibility("hidden")));

#define wl_surface_interface vexmoor_wl_surface_interface
#define wl_seat_interface vexmoor_wl_seat_interface
// Written for C, where the attribute in front of a definition is the
// object's; C++ takes it as the type's and says so. The declarations above
// carry it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "xdg-activation-v1-protocol.c"
#pragma GCC diagnostic pop
#undef wl_surface_interface
#undef wl_seat_interface

}  // extern "C"
