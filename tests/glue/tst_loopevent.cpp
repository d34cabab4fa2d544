// The one rule the event-loop adapters share (LoopEvent): a watch or a
// timer freed or re-armed from inside its own callback, as libpulse does
// when its connection drops; and absolute times turned into delays.
#include "QtTestMain.h"
#include "glue/LoopEvent.h"

#include <QPointer>
#include <QTest>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>

using vexmoor::glue::Alarm;
using vexmoor::glue::DescriptorWatch;

namespace {

// Only a failing wait lasts this long; qWaitFor returns as soon as its condition holds.
constexpr int kGuardMs = 10000;

// `then` runs as a member of the object it may free, so the object has to outlive the call;
// nothing here touches a member after `then` returns.
struct Watch : DescriptorWatch {
    using DescriptorWatch::DescriptorWatch;
    int calls = 0;
    std::function<void(Watch&)> then;
    void ready(bool) override
    {
        ++calls;
        if (then)
            then(*this);
    }
};

struct Ring : Alarm {
    explicit Ring(QObject* owner) : Alarm(owner, /*everyTurn=*/false) {}
    int rings = 0;
    std::function<void(Ring&)> then;
    void ring() override
    {
        // Counted before `then` runs, so a callback reading `rings` already sees the current ring:
        // 3 on the third.
        ++rings;
        if (then)
            then(*this);
    }
};

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd); }
    ~SocketPair()
    {
        close(fd[0]);
        close(fd[1]);
    }
};

timeval fromNow(long long ms, bool monotonic)
{
    timespec now{};
    clock_gettime(monotonic ? CLOCK_MONOTONIC : CLOCK_REALTIME, &now);
    // Summed in microseconds and split again so that tv_usec stays below a million: 100.9 s plus
    // 60000 ms is 160900000, giving 160 s and 900000 us.
    const long long micros = now.tv_sec * 1000000LL + now.tv_nsec / 1000 + ms * 1000;
    return timeval{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
}

}  // namespace

class LoopEventTest : public QObject {
    Q_OBJECT
private slots:
    void watchFreedInsideItsCallback();
    void alarmReArmedThenFreedInsideItsCallback();
    void delayUntilAnAbsoluteTime_data();
    void delayUntilAnAbsoluteTime();
};

// Freed while its input is still pending: never called again, deleted once
// the callback has returned, and a new watch on the same descriptor works.
void LoopEventTest::watchFreedInsideItsCallback()
{
    SocketPair pair;
    QCOMPARE(write(pair.fd[1], "x", 1), 1);
    QObject owner;
    // The byte is never read, so the descriptor is still readable in the second round and its new
    // watch needs no further write.
    for (int round = 0; round < 2; ++round) {
        int calls = 0;
        // The QPointer turns null when the watch is destroyed, which is what the wait below looks
        // for; the count is kept in a local because the watch is gone by the time it is compared.
        QPointer<Watch> watch = new Watch(&owner, pair.fd[0]);
        watch->then = [&calls](Watch& w) {
            ++calls;
            w.free();
        };
        watch->watch(true, false);
        QVERIFY(QTest::qWaitFor([&] { return watch.isNull(); }, kGuardMs));
        QCOMPARE(calls, 1);
    }
    QCOMPARE(owner.children().size(), 0);
}

void LoopEventTest::alarmReArmedThenFreedInsideItsCallback()
{
    QObject owner;
    QPointer<Ring> alarm = new Ring(&owner);
    int rings = 0;
    // The count is copied out on each ring, since the alarm no longer exists when it is checked.
    // The first start comes from outside, rings 1 and 2 re-arm, and ring 3 frees.
    alarm->then = [&rings](Ring& r) {
        rings = r.rings;
        if (r.rings < 3)
            r.start(10);
        else
            r.free();
    };
    alarm->start(10);
    QVERIFY(QTest::qWaitFor([&] { return alarm.isNull(); }, kGuardMs));
    QCOMPARE(rings, 3);
}

void LoopEventTest::delayUntilAnAbsoluteTime_data()
{
    QTest::addColumn<bool>("monotonic");
    QTest::addColumn<int>("aheadMs");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    for (bool monotonic : {false, true}) {
        const char* clock = monotonic ? "monotonic" : "wall clock";
        QTest::addRow("%s, gone by", clock) << monotonic << -5000 << 0 << 0;
        // Time passes between building the target and converting it, so the delay may fall up to
        // ten seconds short of the minute but may not exceed it. A time gone by must give exactly
        // 0, not -5000.
        QTest::addRow("%s, a minute ahead", clock) << monotonic << 60000 << 50000 << 60000;
    }
}

void LoopEventTest::delayUntilAnAbsoluteTime()
{
    QFETCH(bool, monotonic);
    QFETCH(int, aheadMs);
    QFETCH(int, least);
    QFETCH(int, most);
    const int delay = vexmoor::glue::msecUntil(fromNow(aheadMs, monotonic), monotonic);
    QVERIFY2(delay >= least && delay <= most, qPrintable(QString::number(delay)));
}

VEXMOOR_TEST_GUILESS(tst_loopevent, LoopEventTest)
#include "tst_loopevent.moc"
