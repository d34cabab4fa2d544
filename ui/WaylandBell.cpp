#include "WaylandBell.h"

#include <QGuiApplication>
#include <QWidget>

namespace vexmoor::ui {

void WaylandBell::ringFor(QWidget* window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    auto* bell = window->findChild<WaylandBell*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bell)
        bell = new WaylandBell(window);
    bell->bell_.ring();
}

WaylandBell::WaylandBell(QWidget* window) : QObject(window) {}

}  // namespace vexmoor::ui
