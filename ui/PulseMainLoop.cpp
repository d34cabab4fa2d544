#include "ui/PulseMainLoop.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

// The library declares these three only by name; each is a QObject so that
// freeing one from inside its own callback can wait for deleteLater().

struct pa_io_event : QObject {
    pa_mainloop_api* api = nullptr;
    int fd = -1;
    pa_io_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_io_event_destroy_cb_t destroy = nullptr;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
};

struct pa_time_event : QObject {
    pa_mainloop_api* api = nullptr;
    pa_time_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_time_event_destroy_cb_t destroy = nullptr;
    timeval when{};
    QTimer* timer = nullptr;
};

struct pa_defer_event : QObject {
    pa_mainloop_api* api = nullptr;
    pa_defer_event_cb_t callback = nullptr;
    void* userdata = nullptr;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    QTimer* timer = nullptr;
};

namespace vexmoor::ui {

namespace {

QObject* eventParent(pa_mainloop_api* api)
{
    return static_cast<QObject*>(api->userdata);
}

// Frees an event after its destroy callback; later, since the library may
// free an event from inside that event's own callback.
template <typename Event, typename DestroyCallback>
void release(Event* e, DestroyCallback destroy)
{
    if (destroy)
        destroy(e->api, e, e->userdata);
    e->callback = nullptr;
    e->deleteLater();
}

// ---- sockets

void ioEnable(pa_io_event* e, pa_io_event_flags_t events)
{
    e->readable->setEnabled(events & (PA_IO_EVENT_INPUT | PA_IO_EVENT_HANGUP | PA_IO_EVENT_ERROR));
    e->writable->setEnabled(events & PA_IO_EVENT_OUTPUT);
}

void ioFire(pa_io_event* e, pa_io_event_flags_t what)
{
    if (e->callback)
        e->callback(e->api, e, e->fd, what, e->userdata);
}

pa_io_event* ioNew(pa_mainloop_api* api, int fd, pa_io_event_flags_t events,
                   pa_io_event_cb_t callback, void* userdata)
{
    auto* e = new pa_io_event;
    e->setParent(eventParent(api));
    e->api = api;
    e->fd = fd;
    e->callback = callback;
    e->userdata = userdata;
    // A socket closed by the server reads as readable; the library finds
    // the end of the stream when it reads.
    e->readable = new QSocketNotifier(fd, QSocketNotifier::Read, e);
    e->writable = new QSocketNotifier(fd, QSocketNotifier::Write, e);
    QObject::connect(e->readable, &QSocketNotifier::activated, e,
                     [e] { ioFire(e, PA_IO_EVENT_INPUT); });
    QObject::connect(e->writable, &QSocketNotifier::activated, e,
                     [e] { ioFire(e, PA_IO_EVENT_OUTPUT); });
    ioEnable(e, events);
    return e;
}

void ioFree(pa_io_event* e)
{
    e->readable->setEnabled(false);
    e->writable->setEnabled(false);
    release(e, e->destroy);
}

void ioSetDestroy(pa_io_event* e, pa_io_event_destroy_cb_t destroy)
{
    e->destroy = destroy;
}

// ---- timers

// The library gives wall-clock times, or monotonic ones marked in the
// microseconds field when it runs its own loop; both are honoured. The
// clocks are read here rather than through the library, which is opened
// only when the first sound needs it: the library reads these same two.
constexpr long MonotonicMark = 1L << 30;

std::int64_t microseconds(const timeval& t)
{
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec;
}

template <typename Clock>
std::int64_t microsecondsOf()
{
    using std::chrono::duration_cast;
    return duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

int msecUntil(const timeval& when)
{
    timeval at = when;
    std::int64_t now = 0;
    if (at.tv_usec & MonotonicMark) {
        at.tv_usec &= ~MonotonicMark;
        now = microsecondsOf<std::chrono::steady_clock>();
    } else {
        now = microsecondsOf<std::chrono::system_clock>();
    }
    const std::int64_t due = microseconds(at);
    if (due <= now)
        return 0;
    // Rounded up, so that the callback never runs before its time.
    return int(std::min<std::int64_t>((due - now + 999) / 1000, INT_MAX));
}

void timeRestart(pa_time_event* e, const timeval* when)
{
    if (!when) {
        e->timer->stop();
        return;
    }
    e->when = *when;
    e->timer->start(msecUntil(*when));
}

pa_time_event* timeNew(pa_mainloop_api* api, const timeval* when, pa_time_event_cb_t callback,
                       void* userdata)
{
    auto* e = new pa_time_event;
    e->setParent(eventParent(api));
    e->api = api;
    e->callback = callback;
    e->userdata = userdata;
    e->timer = new QTimer(e);
    e->timer->setSingleShot(true);
    e->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(e->timer, &QTimer::timeout, e, [e] {
        if (e->callback)
            e->callback(e->api, e, &e->when, e->userdata);
    });
    timeRestart(e, when);
    return e;
}

void timeFree(pa_time_event* e)
{
    e->timer->stop();
    release(e, e->destroy);
}

void timeSetDestroy(pa_time_event* e, pa_time_event_destroy_cb_t destroy)
{
    e->destroy = destroy;
}

// ---- work for the next turn of the loop

void deferEnable(pa_defer_event* e, int enabled)
{
    if (enabled)
        e->timer->start();
    else
        e->timer->stop();
}

pa_defer_event* deferNew(pa_mainloop_api* api, pa_defer_event_cb_t callback, void* userdata)
{
    auto* e = new pa_defer_event;
    e->setParent(eventParent(api));
    e->api = api;
    e->callback = callback;
    e->userdata = userdata;
    // A zero timer runs once on every turn of the loop while it is enabled.
    e->timer = new QTimer(e);
    e->timer->setInterval(0);
    QObject::connect(e->timer, &QTimer::timeout, e, [e] {
        if (e->callback)
            e->callback(e->api, e, e->userdata);
    });
    deferEnable(e, 1);
    return e;
}

void deferFree(pa_defer_event* e)
{
    e->timer->stop();
    release(e, e->destroy);
}

void deferSetDestroy(pa_defer_event* e, pa_defer_event_destroy_cb_t destroy)
{
    e->destroy = destroy;
}

// The UI's loop ends with the window, never at the library's request.
void quit(pa_mainloop_api*, int) {}

}  // namespace

PulseMainLoop::PulseMainLoop()
{
    api_.userdata = &events_;
    api_.io_new = ioNew;
    api_.io_enable = ioEnable;
    api_.io_free = ioFree;
    api_.io_set_destroy = ioSetDestroy;
    api_.time_new = timeNew;
    api_.time_restart = timeRestart;
    api_.time_free = timeFree;
    api_.time_set_destroy = timeSetDestroy;
    api_.defer_new = deferNew;
    api_.defer_enable = deferEnable;
    api_.defer_free = deferFree;
    api_.defer_set_destroy = deferSetDestroy;
    api_.quit = quit;
}

// Events still alive here were freed by the library but not yet deleted;
// events_ deletes them with itself.
PulseMainLoop::~PulseMainLoop() = default;

}  // namespace vexmoor::ui
