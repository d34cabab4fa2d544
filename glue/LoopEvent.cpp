/*
 * Turns the signals of Qt's notifiers and timers into a C library's callbacks. Each signal passes
 * through dispatch(), which drops it for a freed event or one already inside its callback, and
 * then reaches the subclass's ready() or ring(). msecUntil() turns an absolute deadline into the
 * delay that Alarm::start() takes.
 */
#include "glue/LoopEvent.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace vexmoor::glue {

void LoopEvent::free()
{
    freed_ = true;
    disarm();
    deleteLater();
}

DescriptorWatch::DescriptorWatch(QObject* owner, int fd)
    : LoopEvent(owner),
      fd_(fd),
      reading_(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      writing_(new QSocketNotifier(fd, QSocketNotifier::Write, this))
{
    // Qt creates a notifier enabled, so both are switched off until the library says what it
    // wants.
    watch(false, false);
    connect(reading_, &QSocketNotifier::activated, this, [this] { dispatch([this] { ready(false); }); });
    connect(writing_, &QSocketNotifier::activated, this, [this] { dispatch([this] { ready(true); }); });
}

void DescriptorWatch::watch(bool reading, bool writing)
{
    reading_->setEnabled(reading);
    writing_->setEnabled(writing);
}

Alarm::Alarm(QObject* owner, bool everyTurn) : LoopEvent(owner), timer_(new QTimer(this))
{
    if (everyTurn) {
        // Not single-shot: a zero interval comes round again on each turn of the loop until
        // stop().
        timer_->setInterval(0);
    } else {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
    }
    connect(timer_, &QTimer::timeout, this, [this] { dispatch([this] { ring(); }); });
}

void Alarm::start(int ms) { timer_->start(ms); }
void Alarm::start() { timer_->start(); }
void Alarm::stop() { timer_->stop(); }

namespace {

template <typename Clock>
std::int64_t microsecondsNow()
{
    using std::chrono::duration_cast;
    return duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

int msecUntil(const timeval& when, bool monotonic)
{
    const std::int64_t now = monotonic ? microsecondsNow<std::chrono::steady_clock>()
                                       : microsecondsNow<std::chrono::system_clock>();
    const std::int64_t due = std::int64_t(when.tv_sec) * 1000000 + when.tv_usec;
    if (due <= now)
        return 0;
    // Rounded up: 1500 microseconds ahead gives (1500 + 999) / 1000 = 2 ms. The cap keeps a
    // far-off time from overflowing int.
    return int(std::min<std::int64_t>((due - now + 999) / 1000, INT_MAX));
}

}  // namespace vexmoor::glue
