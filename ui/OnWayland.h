#pragma once

#include <QGuiApplication>
#include <QString>
#include <QWidget>

namespace vexmoor::ui {

// Whether the program runs on Qt's Wayland platform (native Wayland, not
// an X11 program under Xwayland), where the window's Wayland helpers do
// what Qt 6.4 leaves undone there.
inline bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The helper of kind `Part` that `window` owns, made at its first use.
template <typename Part>
Part& ownedBy(QWidget* window)
{
    auto* part = window->findChild<Part*>(QString(), Qt::FindDirectChildrenOnly);
    return part ? *part : *new Part(window);
}

}  // namespace vexmoor::ui
