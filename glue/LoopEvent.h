#pragma once

#include <QObject>

#include <sys/time.h>

class QSocketNotifier;
class QTimer;

namespace vexmoor::glue {

// One watch on a descriptor, timeout or deferred call that a C library
// (libpulse) asks of its event loop, served by the Qt event loop of the
// thread that owns the loop adapter: its socket notifiers and timers are
// its children, and it is a child of the adapter's owner object, which
// deletes whatever the library never frees.
//
// The one rule for freeing: a library may free an event from inside that
// event's own callback (libpulse does when its connection drops), while the
// notifier or timer that called it is still on the stack. So a freed event
// is disarmed at once, is never called again, and is deleted by the event
// loop once that callback has returned.
class LoopEvent : public QObject {
public:
    explicit LoopEvent(QObject* owner) : QObject(owner) {}

    bool freed() const { return freed_; }
    void free();

protected:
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

private:
    virtual void disarm() = 0;

    bool dispatching_ = false;
    bool freed_ = false;
};

// A watch on a descriptor: a notifier for reading and one for writing.
class DescriptorWatch : public LoopEvent {
public:
    DescriptorWatch(QObject* owner, int fd);
    int fd() const { return fd_; }
    void watch(bool reading, bool writing);

private:
    // The descriptor is ready for reading (`forWriting` false) or writing,
    // or has an error or a hang-up; runs only while the watch is live.
    virtual void ready(bool forWriting) = 0;
    void disarm() override { watch(false, false); }

    int fd_;
    QSocketNotifier* reading_;
    QSocketNotifier* writing_;
};

// A timeout: single-shot and to the millisecond, or (`everyTurn`) one that
// runs on every turn of the loop while it is started.
class Alarm : public LoopEvent {
public:
    Alarm(QObject* owner, bool everyTurn);
    void start(int ms);
    void start();  // again, with the interval it has
    void stop();

private:
    virtual void ring() = 0;  // runs only while the alarm is live
    void disarm() override { stop(); }

    QTimer* timer_;
};

// How long until `when`, an absolute time on the wall clock (or on the
// monotonic clock): in milliseconds from now, rounded up so that nothing
// runs before its time, and 0 for a time gone by.
int msecUntil(const timeval& when, bool monotonic = false);

}  // namespace vexmoor::glue
