// What a person hears: the program's sounds played through a real sound
// server of the test's own, and the server's output recorded.
#include "MonitorRecording.h"
#include "ui/Texts.h"
#include "PrivateSoundServer.h"

#include "ui/CellEdit.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/PulseSoundOutput.h"
#include "ui/SoundPlayer.h"
#include "ui/WaveImage.h"

#include "link/Outbox.h"

#include <QAction>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using vexmoor::game::Status;
using vexmoor::ui::statusText;
using vexmoor::link::Outbox;
using vexmoor::ui::WindowConfig;
using vexmoor::ui::PulseSoundOutput;
using vexmoor::ui::SoundPlayer;
using vexmoor::ui::MainWindow;
using vexmoor::ui::WaveImage;
using Clock = MonitorRecording::Clock;

namespace {

constexpr int Rate = MonitorRecording::Rate;
// From the partner's line on the socket to its sound in the server's output.
constexpr double MoveHeardWithinMs = 100;

std::int64_t framesIn(double ms)
{
    return std::int64_t(ms * Rate / 1000);
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

WaveImage embedded(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? WaveImage::parse(file.readAll()) : WaveImage{};
}

// The audible stretch of a sound file, judged as the recording is.
Audible audibleIn(const WaveImage& wave)
{
    std::vector<int> levels;
    const int bytes = wave.bitsPerSample / 8;
    const auto* data = reinterpret_cast<const unsigned char*>(wave.samples.constData());
    for (qint64 f = 0; f < wave.frameCount(); ++f) {
        int level = 0;
        for (int c = 0; c < wave.channels; ++c) {
            const unsigned char* s = data + f * wave.blockAlign + c * bytes;
            const int v = bytes == 1 ? (s[0] - 128) * 256 : qint16(s[0] | (s[1] << 8));
            level = std::max(level, std::abs(v));
        }
        levels.push_back(level);
    }
    return Audible::in(levels);
}

// A player on the real sound path, with a view of its output.
struct Player {
    Player()
    {
        auto pulse = std::make_unique<PulseSoundOutput>();
        output = pulse.get();
        sounds = std::make_unique<SoundPlayer>(std::move(pulse), SoundPlayer::DefaultSoundDir);
    }
    PulseSoundOutput* output;
    std::unique_ptr<SoundPlayer> sounds;
};

// One copy of the program's window on ephemeral ports, with its sounds on
// the real path, and a plain socket playing the partner.
struct Copy {
    Copy()
    {
        WindowConfig config = vexmoor::ui::test::privateConfig(dir);
        window = std::make_unique<MainWindow>(outbox, *player.sounds, config);
        window->start();
        window->show();
    }
    bool connectPartner()
    {
        partner.connectToHost(QHostAddress::LocalHost, window->gameLink().listenPort());
        return partner.waitForConnected(5000) && QTest::qWaitFor([this] {
            return window->statusText() == statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1"));
        }, 5000);
    }
    // The partner's line leaves at once; the moment it left is returned.
    Clock::time_point partnerSends(const char* line)
    {
        partner.write(line);
        partner.flush();
        return Clock::now();
    }

    QTemporaryDir dir;
    Outbox outbox;
    Player player;
    std::unique_ptr<MainWindow> window;
    QTcpSocket partner;
};

// Keeps the event loop running until `frames` are recorded.
bool recordUntil(const MonitorRecording& rec, std::int64_t frames)
{
    return QTest::qWaitFor([&] { return rec.frames() >= frames; }, 20000);
}

// Keeps the event loop running until the last `ms` recorded are silent.
bool quietFor(const MonitorRecording& rec, int ms)
{
    return QTest::qWaitFor([&] {
        const std::int64_t end = rec.frames();
        return end > framesIn(ms) && !Audible::in(rec.levels(end - framesIn(ms), end)).heard();
    }, 15000);
}

bool readyToHear(const Player& player, const MonitorRecording& rec)
{
    return QTest::qWaitFor([&] { return player.output->ready() && rec.frames() > 0; }, 15000);
}

}  // namespace

class TestSoundServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everySoundIsHeardWholeAndAtOnce_data();
    void everySoundIsHeardWholeAndAtOnce();
    void newSoundCutsTheOldOneOff();
    void partnerMoveIsHeardAtOnce();
    void muteSilencesTheMoveButNotTheLoss();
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
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link");
    QTest::newRow("MESSAGE") << "message" << true;
    QTest::newRow("CONNECT") << "connect" << true;
    QTest::newRow("DISCONNECT") << "disconnect" << true;
    QTest::newRow("GAMEWON") << "GameWon" << false;
    QTest::newRow("BEEPLST") << "BeepLst" << false;
    QTest::newRow("BEEPDRW") << "BeepDrw" << false;
}

void TestSoundServer::everySoundIsHeardWholeAndAtOnce()
{
    QFETCH(QString, name);
    QFETCH(bool, link);
    const WaveImage wave = embedded(QStringLiteral(":/sounds/%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(wave.valid);
    const Audible inFile = audibleIn(wave);

    Player player;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(player, rec));

    const std::int64_t from = rec.frames();
    const auto asked = Clock::now();
    if (link)
        player.sounds->playLinkSound(name);
    else
        player.sounds->playResultSound(name);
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

    const std::int64_t from = rec.frames();
    player.sounds->playLinkSound("connect");
    QTest::qWait(300);
    // Nothing recorded before this point can be the second sound.
    const std::int64_t cut = rec.frames();
    player.sounds->playLinkSound("message");
    QVERIFY(recordUntil(rec, cut + framesIn(connect.ms() + 500)));

    const Audible before = Audible::in(rec.levels(from, cut), from);
    const Audible all = Audible::in(rec.levels(from, rec.frames()), from);
    QVERIFY2(before.heard(), "the first sound was not heard");
    // The first sound would go on for seconds; what is heard after the cut
    // is the second sound, whole, and then nothing. The server may have
    // played a little of the first sound ahead of the cut: 100 ms at most.
    const double afterCut = (all.last - cut) * 1000.0 / Rate;
    qInfo("first sound %.1f ms of %.1f ms, then %.1f ms to the end of the second (%.1f ms)",
          (cut - before.first) * 1000.0 / Rate, connect.ms(), afterCut, message.ms());
    QVERIFY2(afterCut >= message.ms() - 20 && afterCut <= message.ms() + 100,
             qPrintable(QStringLiteral("sound went on %1 ms after the cut").arg(afterCut)));
}

void TestSoundServer::partnerMoveIsHeardAtOnce()
{
    const Audible message = audibleIn(embedded(":/sounds/MESSAGE.wav"));
    Copy copy;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(copy.player, rec));
    QVERIFY(copy.connectPartner());
    QVERIFY(quietFor(rec, 300));  // the partner's arrival has been heard out

    // Five moves that make no line and fill no board: each plays "message".
    std::vector<double> delays;
    QString figures;
    for (const char* line : {"1\r\n", "2\r\n", "6\r\n", "7\r\n", "9\r\n"}) {
        const std::int64_t from = rec.frames();
        const auto sent = copy.partnerSends(line);
        QVERIFY(recordUntil(rec, from + framesIn(600)));
        QCOMPARE(copy.window->cell(line[0] - '0')->text(), QStringLiteral(" O"));

        const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
        QVERIFY2(heard.heard(), "the partner's move was not heard");
        QVERIFY2(std::abs(heard.ms() - message.ms()) <= 20,
                 qPrintable(QString::number(heard.ms())));
        delays.push_back(msBetween(sent, rec.heardBy(heard.first)));
        figures += QStringLiteral(" %1").arg(delays.back(), 0, 'f', 1);
    }
    std::sort(delays.begin(), delays.end());
    qInfo("partner's move, from the line on the socket to its sound, ms:%s", qPrintable(figures));
    // The middle figure, so that one moment of a busy machine does not decide.
    QVERIFY2(delays[delays.size() / 2] <= MoveHeardWithinMs, qPrintable(figures));
}

void TestSoundServer::muteSilencesTheMoveButNotTheLoss()
{
    const Audible loss = audibleIn(embedded(":/sounds/BEEPLST.wav"));
    Copy copy;
    MonitorRecording rec(server_.address(), PrivateSoundServer::SinkName);
    QVERIFY2(rec.ok(), rec.error().constData());
    QVERIFY(readyToHear(copy.player, rec));
    QVERIFY(copy.connectPartner());
    QVERIFY(quietFor(rec, 300));
    copy.window->action(QStringLiteral("mute"))->trigger();
    QVERIFY(copy.window->action(QStringLiteral("mute"))->isChecked());

    std::int64_t from = rec.frames();
    copy.partnerSends("1\r\n");
    QTRY_COMPARE(copy.window->cell(1)->text(), QStringLiteral(" O"));
    QVERIFY(recordUntil(rec, rec.frames() + framesIn(500)));
    QVERIFY2(!Audible::in(rec.levels(from, rec.frames())).heard(), "a muted move was heard");

    // Two more moves of the partner's make his line: a loss, heard though muted.
    from = rec.frames();
    copy.partnerSends("2\r\n3\r\n");
    QTRY_COMPARE(copy.window->cell(3)->text(), QStringLiteral(" O"));
    QVERIFY(recordUntil(rec, rec.frames() + framesIn(800)));
    const Audible heard = Audible::in(rec.levels(from, rec.frames()), from);
    QVERIFY2(std::abs(heard.ms() - loss.ms()) <= 20,
             qPrintable(QStringLiteral("heard %1 ms of the loss's %2 ms").arg(heard.ms()).arg(loss.ms())));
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

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
