/*
 * One single-shot timer serves both ways to the callback: it starts with the long timeout, and an
 * application-wide event filter restarts it at zero when a window is exposed. The filter comes off
 * at the first exposure, at the timeout or on disarm().
 */
#include "sound/FirstFrameWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace vexmoor::sound {

FirstFrameWait::FirstFrameWait(int noWindowMs, std::function<void()> due) : due_(std::move(due))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        stopWatching();
        due_();
    });
    timer_.start(noWindowMs);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void FirstFrameWait::disarm()
{
    timer_.stop();
    stopWatching();
}

void FirstFrameWait::stopWatching()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool FirstFrameWait::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched->isWindowType()
        && static_cast<QWindow*>(watched)->isExposed()) {
        stopWatching();
        // The window paints its frame while it handles this event; the
        // zero timer fires after that.
        if (timer_.isActive())
            timer_.start(0);
    }
    // False passes the event on; the window must still receive it to paint.
    return false;
}

}  // namespace vexmoor::sound
