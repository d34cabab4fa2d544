#include "glue/PulseMainLoop.h"

#include "glue/LoopEvent.h"

#include <QSocketNotifier>
#include <QTimer>

using vexmoor::glue::LoopEvent;

// The library declares these three only by name.

struct pa_io_event : LoopEvent {
    using LoopEvent::LoopEvent;
    pa_mainloop_api* api = nullptr;
    int fd = -1;
    pa_io_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_io_event_destroy_cb_t destroy = nullptr;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
};

struct pa_time_event : LoopEvent {
    using LoopEvent::LoopEvent;
    pa_mainloop_api* api = nullptr;
    pa_time_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_time_event_destroy_cb_t destroy = nullptr;
    timeval when{};
    QTimer* alarm = nullptr;
};

struct pa_defer_event : LoopEvent {
    using LoopEvent::LoopEvent;
    pa_mainloop_api* api = nullptr;
    pa_defer_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    QTimer* alarm = nullptr;
};

namespace vexmoor::glue {

namespace {

template <typename Event>
Event* newEvent(pa_mainloop_api* api, decltype(Event::callback) callback, void* userdata)
{
    auto* e = new Event(static_cast<QObject*>(api->userdata));
    e->api = api;
    e->callback = callback;
    e->userdata = userdata;
    return e;
}

// The library hears of the end of an event it freed at once, through its
// destroy callback; the event itself goes as every freed event does.
template <typename Event>
void release(Event* e)
{
    if (e->destroy)
        e->destroy(e->api, e, e->userdata);
    e->free();
}

template <typename Event, typename DestroyCallback>
void setDestroy(Event* e, DestroyCallback destroy)
{
    e->destroy = destroy;
}

// ---- sockets

void ioEnable(pa_io_event* e, pa_io_event_flags_t events)
{
    e->readable->setEnabled(events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR));
    e->writable->setEnabled(events & PA_IO_EVENT_OUTPUT);
}

void ioFire(pa_io_event* e, pa_io_event_flags_t what)
{
    e->dispatch([e, what] { e->callback(e->api, e, e->fd, what, e->userdata); });
}

pa_io_event* ioNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                   pa_io_event_cb_t callback, void* userdata)
{
    auto* e = newEvent<pa_io_event>(api, callback, userdata);
    e->fd = fd;
    // A socket closed by the server reads as readable; the library finds
    // the end of the stream when it reads.
    e->readable = e->addNotifier(fd, QSocketNotifier::Read, [e] { ioFire(e, PA_IO_EVENT_INPUT); });
    e->writable = e->addNotifier(fd, QSocketNotifier::Write, [e] { ioFire(e, PA_IO_EVENT_OUTPUT); });
    ioEnable(e, events);
    return e;
}

// ---- timers

// The library gives wall-clock times, or monotonic ones marked in the
// microseconds field when it runs its own loop; both are honoured. The
// clocks are read here rather than through the library, which is opened
// only when the first sound needs it: the library reads these same two.
constexpr long MonotonicMark = 1L << 30;

void timeRestart(pa_time_event* e, const timeval* when)
{
    if (!when) {
        e->alarm->stop();
        return;
    }
    e->when = *when;
    timeval at = *when;
    const bool monotonic = at.tv_usec & MonotonicMark;
    at.tv_usec &= ~MonotonicMark;
    e->alarm->start(msecUntil(at, monotonic));
}

pa_time_event* timeNew(pa_mainloop_api* api, const timeval* when, pa_time_event_cb_t callback,
                       void* userdata)
{
    auto* e = newEvent<pa_time_event>(api, callback, userdata);
    e->alarm = e->addTimer(false, [e] {
        e->dispatch([e] { e->callback(e->api, e, &e->when, e->userdata); });
    });
    timeRestart(e, when);
    return e;
}

// ---- work for the next turn of the loop

void deferEnable(pa_defer_event* e, int enabled)
{
    if (enabled)
        e->alarm->start();
    else
        e->alarm->stop();
}

pa_defer_event* deferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* userdata)
{
    auto* e = newEvent<pa_defer_event>(api, callback, userdata);
    e->alarm = e->addTimer(true, [e] { e->dispatch([e] { e->callback(e->api, e, e->userdata); }); });
    deferEnable(e, 1);
    return e;
}

// The UI's loop ends with the window, never at the library's request.
void quit(pa_mainloop_api*, int) {}

}  // namespace

PulseMainLoop::PulseMainLoop()
{
    api_ = pa_mainloop_api{
        .userdata = &events_,
        .io_new = ioNew, .io_enable = ioEnable, .io_free = release, .io_set_destroy = setDestroy,
        .time_new = timeNew, .time_restart = timeRestart, .time_free = release,
        .time_set_destroy = setDestroy,
        .defer_new = deferNew, .defer_enable = deferEnable, .defer_free = release,
        .defer_set_destroy = setDestroy,
        .quit = quit};
}

// Events still alive here were freed by the library but not yet deleted,
// or never freed; events_ deletes them with itself.
PulseMainLoop::~PulseMainLoop() = default;

}  // namespace vexmoor::glue
