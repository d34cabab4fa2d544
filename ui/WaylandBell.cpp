/*
 * Rings the desktop bell through a window-owned object.
 */
#include "WaylandBell.h"

#include "OnWayland.h"

namespace vexmoor::ui {

void WaylandBell::ringFor(QWidget* window)
{
    // Off Wayland, no bell object is made.
    if (onWayland())
        ownedBy<WaylandBell>(window).bell_.ring();
}

WaylandBell::WaylandBell(QWidget* window) : QObject(window) {}

}  // namespace vexmoor::ui
