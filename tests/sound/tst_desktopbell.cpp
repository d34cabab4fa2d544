// The desktop's bell, as the program rings it where there is no X bell:
// heard on the desktop's sound server (PipeWire's pulse server, of the
// test's own), without the caller waiting for it.
#include "QtTestMain.h"
#include "Hearing.h"
#include "MonitorRecording.h"
#include "PrivatePipeWire.h"

#include "sound/DesktopBell.h"

#include <QElapsedTimer>
#include <QtTest>

using vexmoor::sound::DesktopBell;

namespace {

// The sound theme's bell is about 106 ms above the threshold; a click or a
// cut-off start would be far less.
constexpr double BellAtLeastMs = 80;

}  // namespace

class TestDesktopBell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ringIsHeardEachTimeAndNeverWaits();

private:
    PrivatePipeWire server_;
};

void TestDesktopBell::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    QVERIFY2(server_.forceQuantum(1024), qPrintable(server_.error()));
    qputenv("PULSE_SERVER", server_.address());
}

void TestDesktopBell::ringIsHeardEachTimeAndNeverWaits()
{
    MonitorRecording rec(server_.address(), PrivatePipeWire::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(recordUntil(rec, 1));
    DesktopBell bell;
    for (int ring = 1; ring <= 2; ++ring) {
        const std::int64_t from = rec.frames();
        QElapsedTimer call;
        call.start();
        bell.ring();
        // The library connects and reads the theme's file on the bell's own
        // thread: the caller gets back at once, however long that takes.
        QVERIFY2(call.elapsed() < 1000, qPrintable(QString::number(call.elapsed())));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
                return heard.heard() && rec.frames() > heard.last + framesIn(300);
            },
            15000));
        const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
        qInfo("ring %d: heard for %.1f ms", ring, heard.ms());
        QVERIFY2(heard.ms() >= BellAtLeastMs, qPrintable(QString::number(heard.ms())));
    }
}

VEXMOOR_TEST(tst_desktopbell, TestDesktopBell)
#include "tst_desktopbell.moc"
