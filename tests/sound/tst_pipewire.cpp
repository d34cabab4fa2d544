// What a person hears on today's desktop: the player's sounds through
// PipeWire's pulse server, of the test's own, at the cycle lengths a desktop
// graph runs at, recorded from the sink's monitor.
#include "QtTestMain.h"
#include "Hearing.h"
#include "MonitorRecording.h"
#include "PrivatePipeWire.h"

#include <QtTest>

#include <cmath>

using vexmoor::sound::WaveImage;

namespace {

// A sound is heard whole when its audible stretch is as long as the file's,
// to within this much.
constexpr double WholeMs = 5;

}  // namespace

class TestPipeWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everySoundIsHeardWhole_data();
    void everySoundIsHeardWhole();
    void newSoundCutsTheOldOneOff();

private:
    PrivatePipeWire server_;
};

void TestPipeWire::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    qputenv("PULSE_SERVER", server_.address());
}

void TestPipeWire::everySoundIsHeardWhole_data()
{
    QTest::addColumn<int>("quantum");
    QTest::addColumn<int>("sound");
    for (int quantum : {256, 1024, 2048})
        for (int i = 0; i < int(std::size(BuiltInSounds)); ++i)
            QTest::addRow("%s at %d", BuiltInSounds[i].resource, quantum) << quantum << i;
}

void TestPipeWire::everySoundIsHeardWhole()
{
    QFETCH(int, quantum);
    QFETCH(int, sound);
    const BuiltInSound& which = BuiltInSounds[sound];
    const WaveImage wave = embedded(QStringLiteral(":/sounds/%1.wav").arg(which.resource));
    QVERIFY(wave.valid);
    const double inFile = audibleIn(wave).ms(wave.sampleRate);
    QVERIFY2(server_.forceQuantum(quantum), qPrintable(server_.error()));

    Player player;
    MonitorRecording rec(server_.address(), PrivatePipeWire::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    // A graph that misses a cycle on a loaded machine plays the rest of the
    // sound a cycle late, so it comes out longer; a sound cut short is
    // short every time. A longer one is played again, a few times at most.
    double heardMs = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::int64_t from = rec.frames();
        player.play(which);
        QVERIFY(recordUntil(rec, from + framesIn(wave.durationMs() + 700)));
        const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
        QVERIFY2(heard.heard(), "nothing was heard");
        heardMs = heard.ms();
        qInfo("%-10s quantum %4d: audible in the file %7.1f ms, recorded %7.1f ms", which.resource, quantum,
              inFile, heardMs);
        if (heardMs <= inFile + WholeMs)
            break;
    }
    // Short is the fault, whatever the machine does; longer by a few missed
    // cycles every time is only a machine too busy to keep the graph fed.
    const double cycleMs = quantum * 1000.0 / 48000;
    QVERIFY2(heardMs >= inFile - WholeMs && heardMs <= inFile + WholeMs + 4 * cycleMs,
             qPrintable(QStringLiteral("recorded %1 ms of %2 ms").arg(heardMs).arg(inFile)));
}

// The silence that keeps a sound whole (see PulseSampleCache) does not keep
// the next sound from cutting it off.
void TestPipeWire::newSoundCutsTheOldOneOff()
{
    const double message = audibleIn(embedded(":/sounds/MESSAGE.wav")).ms();
    QVERIFY2(server_.forceQuantum(1024), qPrintable(server_.error()));
    Player player;
    MonitorRecording rec(server_.address(), PrivatePipeWire::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    CutOff heard;
    QVERIFY(hearACut(player, rec, heard));
    QVERIFY2(heard.first.heard(), "the first sound was not heard");
    qInfo("%.1f ms from the cut to the end of the second sound (%.1f ms)", heard.afterCutMs, message);
    QVERIFY2(heard.afterCutMs >= message - WholeMs && heard.afterCutMs <= message + 100,
             qPrintable(QStringLiteral("sound went on %1 ms after the cut").arg(heard.afterCutMs)));
}

VEXMOOR_TEST(tst_pipewire, TestPipeWire)
#include "tst_pipewire.moc"
