#include "glue/PulseMainLoop.h"

#include "glue/LoopEvent.h"

using vexmoor::glue::Alarm;
using vexmoor::glue::DescriptorWatch;

// The library declares these three only by name. Each holds the library's
// callback and the destroy callback it may set.
template <typename Kind, typename Callback, typename DestroyCallback>
struct PulseEvent : Kind {
    template <typename... KindArguments>
    PulseEvent(pa_mainloop_api* api, Callback callback, void* userdata, KindArguments... arguments)
        : Kind(static_cast<QObject*>(api->userdata), arguments...),
          api(api), callback(callback), userdata(userdata)
    {
    }
    pa_mainloop_api* api;
    Callback callback;
    void* userdata;
    DestroyCallback destroy = nullptr;
};

struct pa_io_event : PulseEvent<DescriptorWatch, pa_io_event_cb_t, pa_io_event_destroy_cb_t> {
    using PulseEvent::PulseEvent;

private:
    // A socket closed by the server reads as readable; the library finds
    // the end of the stream when it reads.
    void ready(bool forWriting) override
    {
        callback(api, this, fd(), forWriting ? PA_IO_EVENT_OUTPUT : PA_IO_EVENT_INPUT, userdata);
    }
};

struct pa_time_event : PulseEvent<Alarm, pa_time_event_cb_t, pa_time_event_destroy_cb_t> {
    using PulseEvent::PulseEvent;
    timeval when{};

private:
    void ring() override { callback(api, this, &when, userdata); }
};

// Work for the next turn of the loop: a zero timer runs once on every turn
// while it is enabled.
struct pa_defer_event : PulseEvent<Alarm, pa_defer_event_cb_t, pa_defer_event_destroy_cb_t> {
    using PulseEvent::PulseEvent;

private:
    void ring() override { callback(api, this, userdata); }
};

namespace vexmoor::glue {

namespace {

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

void ioEnable(pa_io_event* e, pa_io_event_flags_t events)
{
    e->watch(events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR),
             events & PA_IO_EVENT_OUTPUT);
}

pa_io_event* ioNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                   pa_io_event_cb_t callback, void* userdata)
{
    auto* e = new pa_io_event(api, callback, userdata, fd);
    ioEnable(e, events);
    return e;
}

// The library gives wall-clock times, or monotonic ones marked in the
// microseconds field when it runs its own loop; both are honoured. The
// clocks are read here rather than through the library, which is opened
// only when the first sound needs it: the library reads these same two.
constexpr long MonotonicMark = 1L << 30;

void timeRestart(pa_time_event* e, const timeval* when)
{
    if (!when) {
        e->stop();
        return;
    }
    e->when = *when;
    timeval at = *when;
    const bool monotonic = at.tv_usec & MonotonicMark;
    at.tv_usec &= ~MonotonicMark;
    e->start(msecUntil(at, monotonic));
}

pa_time_event* timeNew(pa_mainloop_api* api, const timeval* when, pa_time_event_cb_t callback,
                       void* userdata)
{
    auto* e = new pa_time_event(api, callback, userdata, /*everyTurn=*/false);
    timeRestart(e, when);
    return e;
}

void deferEnable(pa_defer_event* e, int enabled)
{
    if (enabled)
        e->start();
    else
        e->stop();
}

pa_defer_event* deferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* userdata)
{
    auto* e = new pa_defer_event(api, callback, userdata, /*everyTurn=*/true);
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
