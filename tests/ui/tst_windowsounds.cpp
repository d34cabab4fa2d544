// What a person hears of the window: a partner's moves, muted and not,
// through a real socket and a real sound server of the test's own, whose
// output is recorded.
#include "QtTestMain.h"
#include "Hearing.h"
#include "MonitorRecording.h"
#include "PrivateSoundServer.h"

#include "ui/CellEdit.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"

#include "link/Outbox.h"

#include <QAction>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using vexmoor::link::Outbox;
using vexmoor::table::TableConfig;
using vexmoor::ui::MainWindow;
using Clock = MonitorRecording::Clock;

namespace {

// From the partner's line on the socket to its sound in the server's output.
constexpr double MoveHeardWithinMs = 100;

// One copy of the program's window on ephemeral ports, with its sounds on
// the real path, and a plain socket playing the partner.
struct Copy {
    Copy()
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        window = std::make_unique<MainWindow>(outbox, *player.sounds, config);
        window->start();
        window->show();
    }
    bool connectPartner()
    {
        partner.connectToHost(QHostAddress::LocalHost, window->table().gameLink().listenPort());
        return partner.waitForConnected(5000) && QTest::qWaitFor([this] {
            return window->statusText() == QStringLiteral("Verbonden met: 127.0.0.1");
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

// Keeps the event loop running until the last `ms` recorded are silent.
bool quietFor(const MonitorRecording& rec, int ms)
{
    return QTest::qWaitFor([&] {
        const std::int64_t end = rec.frames();
        return end > framesIn(ms) && !Audible::in(rec.levels(end - framesIn(ms), end)).heard();
    }, 15000);
}

}  // namespace

class TestWindowSounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void partnerMoveIsHeardAtOnce();
    void muteSilencesTheMoveButNotTheLoss();

private:
    PrivateSoundServer server_;
};

void TestWindowSounds::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.error()));
    qputenv("PULSE_SERVER", server_.address());
}

void TestWindowSounds::partnerMoveIsHeardAtOnce()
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

void TestWindowSounds::muteSilencesTheMoveButNotTheLoss()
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

VEXMOOR_TEST(tst_windowsounds, TestWindowSounds)
#include "tst_windowsounds.moc"
