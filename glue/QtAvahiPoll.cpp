#include "glue/QtAvahiPoll.h"

#include "glue/LoopEvent.h"

#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

using vexmoor::glue::LoopEvent;
using vexmoor::glue::QtAvahiPoll;

// Avahi declares these two and leaves their contents to the loop.
struct AvahiWatch : LoopEvent {
    using LoopEvent::LoopEvent;
    QtAvahiPoll* poll = nullptr;
    int fd = -1;
    AvahiWatchEvent wanted{};
    AvahiWatchEvent happened{};  // while its callback runs
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
};

struct AvahiTimeout : LoopEvent {
    using LoopEvent::LoopEvent;
    QtAvahiPoll* poll = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer* timer = nullptr;
};

namespace {

constexpr int kWatchMask = AVAHI_WATCH_IN | AVAHI_WATCH_OUT | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP;

void arm(AvahiWatch* w)
{
    w->readable->setEnabled((w->wanted & AVAHI_WATCH_IN) != 0);
    w->writable->setEnabled((w->wanted & AVAHI_WATCH_OUT) != 0);
}

// Qt wakes a notifier for its own event and also for an error or a hang-up
// on the descriptor; which of them it was, Avahi learns from poll() itself.
void dispatchWatch(AvahiWatch* w)
{
    w->dispatch([w] {
        pollfd p{w->fd, static_cast<short>(w->wanted & (AVAHI_WATCH_IN | AVAHI_WATCH_OUT)), 0};
        if (::poll(&p, 1, 0) <= 0)
            return;
        const int events = p.revents & kWatchMask;
        if (events == 0)
            return;
        w->happened = static_cast<AvahiWatchEvent>(events);
        w->callback(w, w->fd, w->happened, w->userdata);
        w->happened = static_cast<AvahiWatchEvent>(0);
    });
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* w = new AvahiWatch(poll->owner());
    w->poll = poll;
    w->fd = fd;
    w->wanted = event;
    w->callback = callback;
    w->userdata = userdata;
    w->readable = w->addNotifier(fd, QSocketNotifier::Read, [w] { dispatchWatch(w); });
    w->writable = w->addNotifier(fd, QSocketNotifier::Write, [w] { dispatchWatch(w); });
    arm(w);
    poll->counted(1, 0);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event)
{
    w->wanted = event;
    arm(w);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w)
{
    w->poll->counted(-1, 0);
    w->free();
}

void timeoutUpdate(AvahiTimeout* t, const timeval* when)
{
    if (when)
        t->timer->start(vexmoor::glue::msecUntil(*when));
    else
        t->timer->stop();
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* when, AvahiTimeoutCallback callback,
                         void* userdata)
{
    auto* poll = static_cast<QtAvahiPoll*>(api->userdata);
    auto* t = new AvahiTimeout(poll->owner());
    t->poll = poll;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = t->addTimer(false, [t] { t->dispatch([t] { t->callback(t, t->userdata); }); });
    timeoutUpdate(t, when);
    poll->counted(0, 1);
    return t;
}

void timeoutFree(AvahiTimeout* t)
{
    t->poll->counted(0, -1);
    t->free();
}

}  // namespace

namespace vexmoor::glue {

QtAvahiPoll::QtAvahiPoll()
{
    api_ = AvahiPoll{.userdata = this,
                     .watch_new = watchNew, .watch_update = watchUpdate,
                     .watch_get_events = watchGetEvents, .watch_free = watchFree,
                     .timeout_new = timeoutNew, .timeout_update = timeoutUpdate,
                     .timeout_free = timeoutFree};
}

QtAvahiPoll::~QtAvahiPoll() = default;

}  // namespace vexmoor::glue
