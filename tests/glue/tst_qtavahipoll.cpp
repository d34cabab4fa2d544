// The Qt event loop serving Avahi's poll hooks: which events a watch is
// told about, absolute timeouts, and watches and timeouts changed or freed
// from inside their own callbacks.
#include "glue/QtAvahiPoll.h"

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <vector>

using vexmoor::glue::QtAvahiPoll;

namespace {

constexpr int kGuardMs = 10000;

// What a watch callback saw, and what it does next.
struct WatchProbe {
    const AvahiPoll* api = nullptr;
    std::vector<int> events;           // as passed to the callback
    std::vector<int> reported;         // as watch_get_events() said meanwhile
    std::function<void(AvahiWatch*)> then;

    static void callback(AvahiWatch* w, int, AvahiWatchEvent event, void* data)
    {
        auto* self = static_cast<WatchProbe*>(data);
        self->events.push_back(event);
        self->reported.push_back(self->api->watch_get_events(w));
        if (self->then)
            self->then(w);
    }
};

struct TimeoutProbe {
    int fired = 0;
    std::function<void(AvahiTimeout*)> then;

    static void callback(AvahiTimeout* t, void* data)
    {
        auto* self = static_cast<TimeoutProbe*>(data);
        ++self->fired;
        if (self->then)
            self->then(t);
    }
};

timeval fromNow(int ms)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    long long micros = now.tv_usec + ms * 1000LL;
    now.tv_sec += micros / 1000000;
    now.tv_usec = micros % 1000000;
    if (now.tv_usec < 0) {
        now.tv_usec += 1000000;
        now.tv_sec -= 1;
    }
    return now;
}

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    void closeEnd(int i)
    {
        close(fd[i]);
        fd[i] = -1;
    }
};

}  // namespace

class QtAvahiPollTest : public QObject {
    Q_OBJECT
private slots:
    void watchIsToldWhatHappened_data();
    void watchIsToldWhatHappened();
    void watchUpdatedToNothingStaysQuiet();
    void watchChangedInsideItsCallback();
    void watchFreedInsideItsCallback();
    void timeoutIsAnAbsoluteTime();
    void timeoutDisabledChangedAndFreedInsideItsCallback();
};

// Input, a hang-up and an error are each reported as such, also to a watch
// that asked only for input or output: Avahi learns of a dead daemon
// connection through ERR and HUP.
void QtAvahiPollTest::watchIsToldWhatHappened_data()
{
    QTest::addColumn<QString>("happening");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("expected");
    QTest::newRow("data arrives") << "data" << int(AVAHI_WATCH_IN) << int(AVAHI_WATCH_IN);
    QTest::newRow("peer closes") << "hangup" << int(AVAHI_WATCH_IN) << int(AVAHI_WATCH_HUP);
    QTest::newRow("room to write") << "writable" << int(AVAHI_WATCH_OUT) << int(AVAHI_WATCH_OUT);
    QTest::newRow("pipe reader gone") << "broken pipe" << int(AVAHI_WATCH_OUT) << int(AVAHI_WATCH_ERR);
}

void QtAvahiPollTest::watchIsToldWhatHappened()
{
    QFETCH(QString, happening);
    QFETCH(int, wanted);
    QFETCH(int, expected);

    SocketPair pair;
    int pipeEnds[2] = {-1, -1};
    int fd = pair.fd[0];
    if (happening == "data") {
        QCOMPARE(write(pair.fd[1], "x", 1), 1);
    } else if (happening == "hangup") {
        pair.closeEnd(1);
    } else if (happening == "broken pipe") {
        QCOMPARE(pipe2(pipeEnds, O_NONBLOCK), 0);
        close(pipeEnds[0]);
        fd = pipeEnds[1];
    }

    QtAvahiPoll poll;
    WatchProbe probe;
    probe.api = poll.api();
    // One report is enough; Avahi would read or write next.
    probe.then = [&](AvahiWatch* w) { poll.api()->watch_update(w, AvahiWatchEvent(0)); };
    AvahiWatch* w = poll.api()->watch_new(poll.api(), fd, AvahiWatchEvent(wanted), &WatchProbe::callback, &probe);
    QVERIFY(QTest::qWaitFor([&] { return !probe.events.empty(); }, kGuardMs));
    QVERIFY2(probe.events[0] & expected, qPrintable(QString::number(probe.events[0])));
    QCOMPARE(probe.reported[0], probe.events[0]);
    QCOMPARE(int(poll.api()->watch_get_events(w)), 0);  // only inside the callback
    poll.api()->watch_free(w);
    QCOMPARE(poll.liveWatches(), 0);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
}

void QtAvahiPollTest::watchUpdatedToNothingStaysQuiet()
{
    SocketPair pair;
    QtAvahiPoll poll;
    WatchProbe probe;
    probe.api = poll.api();
    AvahiWatch* w = poll.api()->watch_new(poll.api(), pair.fd[0], AVAHI_WATCH_IN, &WatchProbe::callback, &probe);
    poll.api()->watch_update(w, AvahiWatchEvent(0));
    QCOMPARE(write(pair.fd[1], "x", 1), 1);
    QTest::qWait(300);
    QVERIFY(probe.events.empty());
    poll.api()->watch_update(w, AVAHI_WATCH_IN);
    QVERIFY(QTest::qWaitFor([&] { return !probe.events.empty(); }, kGuardMs));
    poll.api()->watch_free(w);
}

// Avahi switches a watch from input to output (and back) from inside its
// callback; the next report carries the new interest.
void QtAvahiPollTest::watchChangedInsideItsCallback()
{
    SocketPair pair;
    QCOMPARE(write(pair.fd[1], "x", 1), 1);
    QtAvahiPoll poll;
    WatchProbe probe;
    probe.api = poll.api();
    probe.then = [&](AvahiWatch* w) {
        poll.api()->watch_update(w, probe.events.size() == 1 ? AVAHI_WATCH_OUT : AvahiWatchEvent(0));
    };
    AvahiWatch* w = poll.api()->watch_new(poll.api(), pair.fd[0], AVAHI_WATCH_IN, &WatchProbe::callback, &probe);
    QVERIFY(QTest::qWaitFor([&] { return probe.events.size() >= 2; }, kGuardMs));
    QVERIFY(probe.events[0] & AVAHI_WATCH_IN);
    QVERIFY(probe.events[1] & AVAHI_WATCH_OUT);
    QVERIFY(!(probe.events[1] & AVAHI_WATCH_IN));  // input is still pending, but no longer wanted
    poll.api()->watch_free(w);
}

// Freed from inside its own callback (Avahi does this when the daemon's
// connection drops): no further call, nothing used after it is gone, and a
// second watch on the same descriptor still works.
void QtAvahiPollTest::watchFreedInsideItsCallback()
{
    SocketPair pair;
    QCOMPARE(write(pair.fd[1], "x", 1), 1);
    QtAvahiPoll poll;
    WatchProbe first, second;
    first.api = second.api = poll.api();
    first.then = [&](AvahiWatch* w) { poll.api()->watch_free(w); };
    poll.api()->watch_new(poll.api(), pair.fd[0], AVAHI_WATCH_IN, &WatchProbe::callback, &first);
    QVERIFY(QTest::qWaitFor([&] { return !first.events.empty(); }, kGuardMs));
    QTest::qWait(200);
    QCOMPARE(first.events.size(), std::size_t(1));
    QCOMPARE(poll.liveWatches(), 0);

    second.then = [&](AvahiWatch* w) { poll.api()->watch_free(w); };
    poll.api()->watch_new(poll.api(), pair.fd[0], AVAHI_WATCH_IN, &WatchProbe::callback, &second);
    QVERIFY(QTest::qWaitFor([&] { return !second.events.empty(); }, kGuardMs));
    QCOMPARE(poll.liveWatches(), 0);
}

// Avahi passes the wall-clock time at which to wake, not a delay: a time
// one second ahead fires no earlier than that, and one in the past at once.
void QtAvahiPollTest::timeoutIsAnAbsoluteTime()
{
    QtAvahiPoll poll;
    TimeoutProbe ahead, past;
    QElapsedTimer clock;
    clock.start();
    const timeval later = fromNow(1000);
    const timeval earlier = fromNow(-5000);
    AvahiTimeout* a = poll.api()->timeout_new(poll.api(), &later, &TimeoutProbe::callback, &ahead);
    AvahiTimeout* b = poll.api()->timeout_new(poll.api(), &earlier, &TimeoutProbe::callback, &past);
    QVERIFY(QTest::qWaitFor([&] { return past.fired == 1; }, kGuardMs));
    QCOMPARE(ahead.fired, 0);
    QVERIFY(QTest::qWaitFor([&] { return ahead.fired == 1; }, kGuardMs));
    QVERIFY(clock.elapsed() >= 990);
    QTest::qWait(100);
    QCOMPARE(ahead.fired, 1);  // once, not again
    QCOMPARE(past.fired, 1);
    poll.api()->timeout_free(a);
    poll.api()->timeout_free(b);
    QCOMPARE(poll.liveTimeouts(), 0);
}

void QtAvahiPollTest::timeoutDisabledChangedAndFreedInsideItsCallback()
{
    QtAvahiPoll poll;

    // A null time disables a timeout that was due.
    TimeoutProbe disabled;
    const timeval soon = fromNow(50);
    AvahiTimeout* d = poll.api()->timeout_new(poll.api(), &soon, &TimeoutProbe::callback, &disabled);
    poll.api()->timeout_update(d, nullptr);

    // Re-armed from inside its callback twice, then freed there.
    TimeoutProbe repeating;
    repeating.then = [&](AvahiTimeout* t) {
        if (repeating.fired < 3) {
            const timeval next = fromNow(20);
            poll.api()->timeout_update(t, &next);
        } else {
            poll.api()->timeout_free(t);
        }
    };
    poll.api()->timeout_new(poll.api(), &soon, &TimeoutProbe::callback, &repeating);
    QVERIFY(QTest::qWaitFor([&] { return repeating.fired == 3; }, kGuardMs));
    QTest::qWait(300);
    QCOMPARE(repeating.fired, 3);
    QCOMPARE(disabled.fired, 0);
    QCOMPARE(poll.liveTimeouts(), 1);
    poll.api()->timeout_free(d);
    QCOMPARE(poll.liveTimeouts(), 0);
}

QTEST_GUILESS_MAIN(QtAvahiPollTest)
#include "tst_qtavahipoll.moc"
