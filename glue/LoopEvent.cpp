#include "glue/LoopEvent.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

namespace vexmoor::glue {

QSocketNotifier* LoopEvent::addNotifier(int fd, QSocketNotifier::Type type, std::function<void()> fire)
{
    auto* n = new QSocketNotifier(fd, type, this);
    n->setEnabled(false);
    connect(n, &QSocketNotifier::activated, this, std::move(fire));
    return n;
}

QTimer* LoopEvent::addTimer(bool everyTurn, std::function<void()> fire)
{
    auto* t = new QTimer(this);
    if (everyTurn) {
        t->setInterval(0);
    } else {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(t, &QTimer::timeout, this, std::move(fire));
    return t;
}

void LoopEvent::free()
{
    freed_ = true;
    for (QSocketNotifier* n : findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly))
        n->setEnabled(false);
    for (QTimer* t : findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        t->stop();
    deleteLater();
}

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
    return int(std::min<std::int64_t>((due - now + 999) / 1000, INT_MAX));
}

}  // namespace vexmoor::glue
