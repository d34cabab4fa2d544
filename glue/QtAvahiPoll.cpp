/*
 * Fills Avahi's table of loop hooks with functions that make, change and free watches and timeouts
 * built on DescriptorWatch and Alarm. A new event finds its QtAvahiPoll through the table's
 * userdata, becomes a child of its owner object and is counted until Avahi frees it. A ready
 * descriptor is checked with poll() before Avahi's callback hears of it, while a timeout that
 * rings goes straight to its callback.
 */
#include "glue/QtAvahiPoll.h"

#include "glue/LoopEvent.h"

#include <poll.h>

using vexmoor::glue::QtAvahiPoll;

namespace {

constexpr int kWatchMask = AVAHI_WATCH_IN | AVAHI_WATCH_OUT | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP;

}  // namespace

// Avahi declares these two and leaves their contents to the loop.
struct AvahiWatch : vexmoor::glue::DescriptorWatch {
    AvahiWatch(QtAvahiPoll* poll, int fd, AvahiWatchCallback callback, void* userdata)
        : DescriptorWatch(poll->owner(), fd), poll(poll), callback(callback), userdata(userdata)
    {
    }
    void wants(AvahiWatchEvent events)
    {
        // Kept for ready(), which asks poll() about these same events.
        wanted = events;
        watch(events & AVAHI_WATCH_IN, events & AVAHI_WATCH_OUT);
    }

    QtAvahiPoll* poll;
    AvahiWatchCallback callback;
    void* userdata;
    AvahiWatchEvent wanted{};
    AvahiWatchEvent happened{};  // while its callback runs

private:
    // Qt wakes a notifier for its own event and also for an error or a
    // hang-up on the descriptor; which of them it was, Avahi learns from
    // poll() itself.
    void ready(bool) override
    {
        // Only IN and OUT are asked for, because poll() reports errors and hang-ups unasked.
        pollfd p{fd(), static_cast<short>(wanted & (AVAHI_WATCH_IN | AVAHI_WATCH_OUT)), 0};
        // The zero timeout keeps poll() from blocking the loop. A descriptor no longer ready when
        // it is asked ends here, with no callback.
        if (::poll(&p, 1, 0) <= 0 || (p.revents & kWatchMask) == 0)
            return;
        happened = static_cast<AvahiWatchEvent>(p.revents & kWatchMask);
        callback(this, fd(), happened, userdata);
        // The watch still exists even if the callback freed it, since free() leaves the deletion
        // to the event loop.
        happened = static_cast<AvahiWatchEvent>(0);
    }
};

struct AvahiTimeout : vexmoor::glue::Alarm {
    AvahiTimeout(QtAvahiPoll* poll, AvahiTimeoutCallback callback, void* userdata)
        : Alarm(poll->owner(), /*everyTurn=*/false), poll(poll), callback(callback), userdata(userdata)
    {
    }

    QtAvahiPoll* poll;
    AvahiTimeoutCallback callback;
    void* userdata;

private:
    void ring() override { callback(this, userdata); }
};

namespace {

QtAvahiPoll* pollOf(const AvahiPoll* api)
{
    return static_cast<QtAvahiPoll*>(api->userdata);
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata)
{
    auto* w = new AvahiWatch(pollOf(api), fd, callback, userdata);
    w->wants(event);
    w->poll->counted(1, 0);
    return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) { w->wants(event); }

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w)
{
    // Counted here and not in a destructor, so that the count drops at once although the object
    // lives on until the loop deletes it.
    w->poll->counted(-1, 0);
    w->free();
}

// Avahi gives absolute wall-clock times; a null one disables the timeout.
void timeoutUpdate(AvahiTimeout* t, const timeval* when)
{
    // A time gone by gives 0 ms, so the callback runs from the event loop and not from inside this
    // call.
    if (when)
        t->start(vexmoor::glue::msecUntil(*when));
    else
        t->stop();
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const timeval* when, AvahiTimeoutCallback callback,
                         void* userdata)
{
    auto* t = new AvahiTimeout(pollOf(api), callback, userdata);
    timeoutUpdate(t, when);
    t->poll->counted(0, 1);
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
    // The table holds this object's own address, which pollOf() casts back, so the object must
    // stay where it is.
    api_ = AvahiPoll{.userdata = this,
                     .watch_new = watchNew, .watch_update = watchUpdate,
                     .watch_get_events = watchGetEvents, .watch_free = watchFree,
                     .timeout_new = timeoutNew, .timeout_update = timeoutUpdate,
                     .timeout_free = timeoutFree};
}

QtAvahiPoll::~QtAvahiPoll() = default;

}  // namespace vexmoor::glue
