#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <sys/time.h>

#include <functional>

class QTimer;

namespace vexmoor::glue {

// One watch on a descriptor, timeout or deferred call that a C library asks
// of its event loop, served by the Qt event loop of the thread that owns the
// loop adapter: its socket notifiers and timers are its children, and it is
// a child of the adapter's owner object, which deletes whatever the library
// never frees.
//
// The one rule for freeing: a library may free an event from inside that
// event's own callback (both do when their connection drops), while the
// notifier or timer that called it is still on the stack. So a freed event
// is disarmed at once, is never called again, and is deleted by the event
// loop once that callback has returned.
class LoopEvent : public QObject {
public:
    explicit LoopEvent(QObject* owner) : QObject(owner) {}

    // A child notifier on `fd` that calls `fire`; off until enabled.
    QSocketNotifier* addNotifier(int fd, QSocketNotifier::Type type, std::function<void()> fire);
    // A child timer that calls `fire`: single-shot and to the millisecond,
    // or (`everyTurn`) one that fires on every turn of the loop while it runs.
    QTimer* addTimer(bool everyTurn, std::function<void()> fire);

    // Runs a callback of the library's for this event, unless it has been
    // freed or is inside one already.
    template <typename Call>
    void dispatch(Call call)
    {
        if (freed_ || dispatching_)
            return;
        dispatching_ = true;
        call();
        dispatching_ = false;
    }

    bool freed() const { return freed_; }
    void free();

private:
    bool dispatching_ = false;
    bool freed_ = false;
};

// How long until `when`, an absolute time on the wall clock (or on the
// monotonic clock): in milliseconds from now, rounded up so that nothing
// runs before its time, and 0 for a time gone by.
int msecUntil(const timeval& when, bool monotonic = false);

}  // namespace vexmoor::glue
