/*
 * Lets Avahi run on Qt's event loop: a watch becomes a pair of socket notifiers and a timeout a
 * single-shot timer, whose signals call back into Avahi. The constructor fills the AvahiPoll table
 * with the functions here and puts the object itself in userdata, where watchNew and timeoutNew
 * find it again. Freeing from inside a callback is put off: the free function only marks the watch
 * or timeout, and the dispatch function destroys it once the callback has returned.
 */
#include "lan/QtAvahiPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/time.h>

#include <climits>

using vexmoor::lan::QtAvahiPoll;

// Avahi declares these two and leaves their contents to the loop.
struct AvahiWatch {
    QtAvahiPoll* poll;
    int fd;
    AvahiWatchEvent wanted;
    AvahiWatchEvent happened;  // while its callback runs
    AvahiWatchCallback callback;
    void* userdata;
    QSocketNotifier* readable;
    QSocketNotifier* writable;
    // Set while the callback runs, and once more before a postponed destroy, so that dispose()
    // picks deleteLater().
    bool dispatching;
    bool freed;
};

struct AvahiTimeout {
    QtAvahiPoll* poll;
    AvahiTimeoutCallback callback;
    void* userdata;
    QTimer* timer;
    bool dispatching;
    bool freed;
};

namespace {

constexpr int kWatchMask = AVAHI_WATCH_IN | AVAHI_WATCH_OUT | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP;

void arm(AvahiWatch* w)
{
    w->readable->setEnabled((w->wanted & AVAHI_WATCH_IN) != 0);
    w->writable->setEnabled((w->wanted & AVAHI_WATCH_OUT) != 0);
}

// A notifier that is running its own signal must not be deleted under it.
void dispose(QObject* object, bool running)
{
    if (running)
        object->deleteLater();
    else
        delete object;
}

void destroyWatch(AvahiWatch* w)
{
    // Takes back the count added in watchNew, so the poll object must still exist when a watch is
    // freed.
    w->poll->counted(-1, 0);
    dispose(w->readable, w->dispatching);
    dispose(w->writable, w->dispatching);
    delete w;
}

// Qt wakes a notifier for its own event and also for an error or a hang-up
// on the descriptor; which of them it was, Avahi learns from poll() itself.
void dispatchWatch(AvahiWatch* w)
{
    // A callback that spins an event loop of its own can bring the signal again; it is not entered
    // a second time.
    if (w->freed || w->dispatching)
        return;
    // poll() reports errors and hang-ups unasked, so only reading and writing are requested; the
    // zero timeout keeps it from blocking the UI.
    pollfd p{w->fd, static_cast<short>(w->wanted & (AVAHI_WATCH_IN | AVAHI_WATCH_OUT)), 0};
    if (::poll(&p, 1, 0) <= 0)
        return;
    const int events = p.revents & kWatchMask;
    if (events == 0)
        return;
    w->happened = static_cast<AvahiWatchEvent>(events);
    w->dispatching = true;
    w->callback(w, w->fd, w->happened, w->userdata);
    w->dispatching = false;
    w->happened = static_cast<AvahiWatchEvent>(0);
    if (w->freed) {
        // Freed inside its own callback: the notifier that called us is
        // still on the stack.
        w->dispatching = true;
        destroyWatch(w);
    }
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* w = new AvahiWatch{poll, fd, event, static_cast<AvahiWatchEvent>(0), callback, userdata,
                             nullptr, nullptr, false, false};
    w->readable = new QSocketNotifier(fd, QSocketNotifier::Read, poll->owner());
    w->writable = new QSocketNotifier(fd, QSocketNotifier::Write, poll->owner());
    QObject::connect(w->readable, &QSocketNotifier::activated, w->readable, [w] { dispatchWatch(w); });
    QObject::connect(w->writable, &QSocketNotifier::activated, w->writable, [w] { dispatchWatch(w); });
    arm(w);
    poll->counted(1, 0);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event)
{
    w->wanted = event;
    arm(w);
}

// Outside the watch's callback this is 0, as dispatchWatch clears it afterwards.
AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w)
{
    if (w->dispatching) {
        // The watch stays valid until its callback returns; with both notifiers off, no further
        // signal arrives meanwhile.
        w->freed = true;
        w->readable->setEnabled(false);
        w->writable->setEnabled(false);
        return;
    }
    destroyWatch(w);
}

// Avahi gives absolute wall-clock times; QTimer wants a delay from now.
int delayUntil(const timeval* when)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const long long micros = (static_cast<long long>(when->tv_sec) - now.tv_sec) * 1000000LL
                             + (static_cast<long long>(when->tv_usec) - now.tv_usec);
    if (micros <= 0)
        return 0;
    // Rounded up so that the timer does not fire early: 1 microsecond left gives 1 ms, 1500 give
    // 2.
    const long long millis = (micros + 999) / 1000;
    return millis > INT_MAX ? INT_MAX : static_cast<int>(millis);
}

void timeoutUpdate(AvahiTimeout* t, const timeval* when)
{
    // A null time disarms the timeout but keeps it for a later update. A time already past gives
    // delay 0, which fires from the event loop, not inside this call.
    if (when)
        t->timer->start(delayUntil(when));
    else
        t->timer->stop();
}

void destroyTimeout(AvahiTimeout* t)
{
    t->poll->counted(0, -1);
    dispose(t->timer, t->dispatching);
    delete t;
}

void dispatchTimeout(AvahiTimeout* t)
{
    t->dispatching = true;
    t->callback(t, t->userdata);
    t->dispatching = false;
    if (t->freed) {
        // Set again because the timer's own signal is still being delivered, so the timer may only
        // be deleted later.
        t->dispatching = true;
        destroyTimeout(t);
    }
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* when, AvahiTimeoutCallback callback,
                         void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* t = new AvahiTimeout{poll, callback, userdata, new QTimer(poll->owner()), false, false};
    t->timer->setSingleShot(true);
    // Qt's default coarse timer may be off by some five percent, early as well as late.
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] { dispatchTimeout(t); });
    timeoutUpdate(t, when);
    poll->counted(0, 1);
    return t;
}

void timeoutFree(AvahiTimeout* t)
{
    if (t->dispatching) {
        t->freed = true;
        t->timer->stop();
        return;
    }
    destroyTimeout(t);
}

}  // namespace

namespace vexmoor::lan {

QtAvahiPoll::QtAvahiPoll()
{
    api_.userdata = this;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

QtAvahiPoll::~QtAvahiPoll() = default;

}  // namespace vexmoor::lan
