// What a person hears: the player's sounds played through a real sound
// server of the test's own, and the server's output recorded.
#include "QtTestMain.h"
#include "Hearing.h"
#include "MonitorRecording.h"
#include "ui/Texts.h"
#include "PrivateSoundServer.h"

#include <QtTest>

#include <cmath>

using vexmoor::sound::WaveImage;
using Clock = MonitorRecording::Clock;

class TestSoundServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everySoundIsHeardWholeAndAtOnce_data();
    void everySoundIsHeardWholeAndAtOnce();
    void newSoundCutsTheOldOneOff();
    void stoppedServerHoldsNothingUp();
    void restartedServerIsFoundAgain();

private:
    PrivateSoundServer server_;
};

void TestSoundServer::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    qputenv("PULSE_SERVER", server_.address());
}

void TestSoundServer::everySoundIsHeardWholeAndAtOnce_data()
{
    QTest::addColumn<int>("sound");
    for (int i = 0; i < int(std::size(BuiltInSounds)); ++i)
        QTest::newRow(BuiltInSounds[i].resource) << i;
}

void TestSoundServer::everySoundIsHeardWholeAndAtOnce()
{
    QFETCH(int, sound);
    const BuiltInSound& which = BuiltInSounds[sound];
    const WaveImage wave = embedded(QStringLiteral(":/sounds/%1.wav").arg(which.resource));
    QVERIFY(wave.valid);
    const Audible inFile = audibleIn(wave);

    Player player;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    const std::int64_t from = rec.frames();
    const auto asked = Clock::now();
    player.play(which);
    QVERIFY(recordUntil(rec, from + framesIn(wave.durationMs() + 700)));

    const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
    QVERIFY2(heard.heard(), "nothing was heard");
    const double delay = msBetween(asked, rec.heardBy(heard.first));
    qInfo("%-10s file %5lld ms, audible %7.1f ms; recorded %7.1f ms, first sample %5.1f ms "
          "after the call",
          QTest::currentDataTag(), wave.durationMs(), inFile.ms(wave.sampleRate), heard.ms(),
          delay);
    QVERIFY2(std::abs(heard.ms() - inFile.ms(wave.sampleRate)) <= 20,
             qPrintable(QStringLiteral("recorded %1 ms of %2 ms")
                            .arg(heard.ms())
                            .arg(inFile.ms(wave.sampleRate))));
}

void TestSoundServer::newSoundCutsTheOldOneOff()
{
    const Audible connect = audibleIn(embedded(":/sounds/CONNECT.wav"));
    const Audible message = audibleIn(embedded(":/sounds/MESSAGE.wav"));
    Player player;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    CutOff heard;
    QVERIFY(hearACut(player, rec, heard));
    QVERIFY2(heard.first.heard(), "the first sound was not heard");
    // What is heard after the cut is the second sound, whole, and then
    // nothing. The server may have played a little of the first sound
    // ahead of the cut: 100 ms at most.
    qInfo("first sound %.1f ms of %.1f ms, then %.1f ms to the end of the second (%.1f ms)", heard.firstMs,
          connect.ms(), heard.afterCutMs, message.ms());
    QVERIFY2(heard.afterCutMs >= message.ms() - 20 && heard.afterCutMs <= message.ms() + 100,
             qPrintable(QStringLiteral("sound went on %1 ms after the cut").arg(heard.afterCutMs)));
}

void TestSoundServer::stoppedServerHoldsNothingUp()
{
    Player player;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    // A server that takes the connection and then answers nothing: the
    // player that knows it, and a new one that is still being let in.
    server_.pause();
    const std::int64_t from = rec.frames();
    Player newcomer;
    int answered = 0;
    QMetaObject::invokeMethod(player.sounds.get(), [&answered] { ++answered; },
                              Qt::QueuedConnection);
    for (int i = 0; i < 20; ++i) {
        for (Player* p : {&player, &newcomer}) {
            p->sounds->playLinkSound("connect");
            p->sounds->playResultSound("GameWon");
        }
    }
    // The loop goes on: the queued call runs on its next turn.
    QTRY_COMPARE(answered, 1);
    // Asleep for longer than a sound may come late.
    QTest::qWait(500);
    QVERIFY(!newcomer.output->ready());
    server_.resume();

    // The sounds asked for while the server slept are stale by now. The one
    // it was already asked to play is cut off as soon as it answers, and
    // none plays out: the last one asked for lasts over two seconds. (A null
    // sink that wakes plays the time it slept at once, so the cut comes late.)
    // Both players are heard again.
    const double whole = audibleIn(embedded(":/sounds/GAMEWON.wav")).ms();
    QVERIFY(QTest::qWaitFor([&] { return newcomer.output->ready(); }, 15000));
    QVERIFY(recordUntil(rec, rec.frames() + framesIn(whole + 500)));
    const Audible stale = Audible::in(rec.levels(from, rec.frames()));
    qInfo("after the server woke: %.1f ms of stale sound", stale.ms());
    QVERIFY2(stale.ms() < whole - 200,
             qPrintable(QStringLiteral("%1 ms of %2 ms").arg(stale.ms()).arg(whole)));
    for (Player* p : {&player, &newcomer}) {
        const std::int64_t start = rec.frames();
        p->sounds->playLinkSound("message");
        QVERIFY(recordUntil(rec, start + framesIn(500)));
        QVERIFY(Audible::in(rec.levels(start, rec.frames())).heard());
    }
}

void TestSoundServer::restartedServerIsFoundAgain()
{
    const Audible message = audibleIn(embedded(":/sounds/MESSAGE.wav"));
    Player player;
    QVERIFY(QTest::qWaitFor([&] { return player.output->ready(); }, 15000));

    server_.stop();
    QTRY_VERIFY(!player.output->ready());
    player.sounds->playLinkSound("message");  // nobody to hear it
    QVERIFY2(server_.start(), qPrintable(server_.error()));

    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));
    const std::int64_t from = rec.frames();
    player.sounds->playLinkSound("message");
    QVERIFY(recordUntil(rec, from + framesIn(600)));
    const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
    QVERIFY2(std::abs(heard.ms() - message.ms()) <= 20, qPrintable(QString::number(heard.ms())));
}

VEXMOOR_TEST(tst_soundserver, TestSoundServer)
#include "tst_soundserver.moc"
