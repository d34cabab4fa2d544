#pragma once

#include "sound/DesktopBell.h"

#include <QObject>

class QWidget;

namespace vexmoor::ui {

// The bell on native Wayland, where QApplication::beep rings nothing (it
// rings the X bell, which stays on X11): the desktop's own bell, through
// the event-sound library (sound::DesktopBell). One per window, made at
// the first ring; it goes with the window.
class WaylandBell : public QObject {
    Q_OBJECT

public:
    // Rings the bell of `window` when the program runs on Wayland.
    static void ringFor(QWidget* window);

    explicit WaylandBell(QWidget* window);

private:
    sound::DesktopBell bell_;
};

}  // namespace vexmoor::ui
