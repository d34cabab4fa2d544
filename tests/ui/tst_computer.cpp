// Playing against the computer in the window: the same game against a
// scripted partner on the game port must look and sound the same, step by
// step; and a partner who connects ends the computer's game.
#include "PrivateConfig.h"
#include "ui/Texts.h"

#include "link/Outbox.h"
#include "ui/CellEdit.h"
#include "ui/MainWindow.h"
#include "sound/SoundPlayer.h"

#include <QAction>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using vexmoor::game::Level;
using vexmoor::game::MatchState;
using vexmoor::game::Status;
using vexmoor::link::Outbox;
using vexmoor::ui::MainWindow;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::table::TableConfig;
using vexmoor::ui::computerStatus;
using vexmoor::ui::statusText;

namespace {

constexpr int kGuardMs = 20000;

// One thing that happened in a game: the player's click on a cell or his
// "Nieuw Spel" (cell -1), or a line from the partner (cell 0).
struct Step {
    int cell = 0;
    std::string line;
};

// A window that notes every partner line its table applies, wherever it
// came from.
class RecordingWindow : public MainWindow {
public:
    RecordingWindow(Outbox& outbox, SoundPlayer& sounds, const TableConfig& config)
        : MainWindow(outbox, sounds, config)
    {
        connect(&table(), &vexmoor::table::GameTable::partnerLineApplied, this,
                [this](const std::string& text) {
                    lines.push_back(text);
                    if (applied)
                        applied(text);
                });
    }
    std::vector<std::string> lines;
    std::function<void(const std::string&)> applied;
};

struct Copy {
    explicit Copy(std::uint32_t seed = 11)
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        config.computerSeed = seed;
        config.computerPause = std::chrono::milliseconds(20);
        window = std::make_unique<RecordingWindow>(outbox, sounds, config);
        window->applied = [this](const std::string& line) { note({0, line}); };
        window->start();
        window->show();
    }
    // What happened, each with what the player saw right after it.
    void note(Step step)
    {
        steps.push_back(std::move(step));
        seen << snapshot();
    }
    void click(int cell)
    {
        QTest::mouseClick(window->cell(cell), Qt::LeftButton);
        note({cell, {}});
    }
    void startNewGame()
    {
        action("newGame")->trigger();
        note({-1, {}});
    }
    QAction* action(const char* name) const { return window->action(QString::fromLatin1(name)); }
    const MatchState& state() const { return window->table().match().state(); }
    bool myTurn() const { return !state().gameOver && !state().waitingForPartner; }
    // What the player sees and can do, cell by cell and menu by menu.
    QString snapshot() const
    {
        QString s;
        for (int n = 1; n <= 9; ++n) {
            const auto* cell = window->cell(n);
            s += QStringLiteral("[%1 %2 %3]").arg(cell->text(),
                cell->palette().color(QPalette::Disabled, QPalette::Base).name(),
                cell->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        }
        for (int i = 0; i < 3; ++i)
            s += QLatin1Char(' ') + window->counterText(i);
        s += action("chooseX")->isChecked() ? QStringLiteral(" X") : QStringLiteral(" O");
        s += action("newGame")->isEnabled() ? QStringLiteral(" new") : QStringLiteral(" -");
        s += state().waitingForPartner ? QStringLiteral(" waits") : QStringLiteral(" moves");
        return s;
    }

    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    std::unique_ptr<RecordingWindow> window;
    std::vector<Step> steps;
    QStringList seen;
};

int lowestFreeCell(const Copy& copy)
{
    for (int n = 1; n <= 9; ++n)
        if (copy.window->table().match().board().enabled(n))
            return n;
    return 0;
}

}  // namespace

class ComputerTest : public QObject {
    Q_OBJECT
private slots:
    void aGameAgainstTheComputerIsAGameAgainstAPartner();
    void aPartnerWhoConnectsEndsTheComputersGame();
    void menuAndStatus();
};

void ComputerTest::aGameAgainstTheComputerIsAGameAgainstAPartner()
{
    // Against the computer: the player takes his lowest free cell on his
    // turn and starts the next game when it is his to start, until the
    // computer has won a game (and started the next) and the player has won
    // or drawn one (and started the next).
    Copy alone;
    QSignalSpy aloneSounds(&alone.sounds, &SoundPlayer::started);
    alone.action("levelMedium")->trigger();
    alone.action("playComputer")->trigger();
    QVERIFY(alone.window->table().playingComputer());
    bool playerStartedOne = false;
    for (;;) {
        QVERIFY(alone.steps.size() < 500);
        // The computer's lines already on their way land first (an answering
        // "C" is queued at once, and a person is never quicker than that);
        // then the wait lasts until the computer owes nothing: its move has
        // come, or the next game is the player's to start. Only then may the
        // game end here, so nothing of it is still to come when it is played
        // again below.
        QCoreApplication::sendPostedEvents();
        QVERIFY(QTest::qWaitFor([&] {
            return alone.myTurn() || (alone.state().gameOver && alone.state().newGameEnabled);
        }, kGuardMs));
        if (alone.state().lost >= 1 && playerStartedOne)
            break;
        if (alone.state().gameOver) {
            alone.startNewGame();
            playerStartedOne = true;
        } else {
            alone.click(lowestFreeCell(alone));
        }
    }
    const std::vector<Step> script = alone.steps;

    // The same game against a partner on the game port who sends the lines
    // the computer sent, at the same moments.
    Copy linked;
    QSignalSpy linkedSounds(&linked.sounds, &SoundPlayer::started);
    QTcpSocket partner;
    partner.connectToHost(QHostAddress::LocalHost, linked.window->table().gameLink().listenPort());
    QVERIFY(partner.waitForConnected(kGuardMs));
    QTRY_COMPARE_WITH_TIMEOUT(linked.window->statusText(),
                              statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")), kGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(linkedSounds.count(), 1, kGuardMs);  // "connect"
    linkedSounds.clear();
    for (const Step& step : script) {
        if (step.cell > 0) {
            linked.click(step.cell);
        } else if (step.cell < 0) {
            linked.startNewGame();
        } else {
            const std::size_t before = linked.window->lines.size();
            partner.write(QByteArray::fromStdString(step.line + "\r\n"));
            QTRY_COMPARE_WITH_TIMEOUT(linked.window->lines.size(), before + 1, kGuardMs);
        }
    }
    QCOMPARE(linked.seen, alone.seen);
    auto names = [](const QSignalSpy& spy) {
        QStringList out;
        for (const QList<QVariant>& call : spy)
            out << call.at(0).toString();
        return out;
    };
    // The computer game's own start cleared the board without a sound.
    QCOMPARE(names(linkedSounds), names(aloneSounds));
    QVERIFY(names(aloneSounds).contains(QStringLiteral("message")));
}

void ComputerTest::aPartnerWhoConnectsEndsTheComputersGame()
{
    Copy copy;
    copy.action("playComputer")->trigger();
    copy.click(5);
    QTRY_VERIFY_WITH_TIMEOUT(copy.myTurn(), kGuardMs);  // the computer answered
    copy.click(lowestFreeCell(copy));

    QTcpSocket partner;
    partner.connectToHost(QHostAddress::LocalHost, copy.window->table().gameLink().listenPort());
    QVERIFY(partner.waitForConnected(kGuardMs));
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->statusText(),
                              statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")), kGuardMs);
    QVERIFY(!copy.window->table().playingComputer());
    QVERIFY(!copy.action("playComputer")->isChecked());
    QVERIFY(!copy.action("playComputer")->isEnabled());
    // The partner's arrival started a new game, as always.
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(copy.window->cell(n)->text(), QString());

    // The move the computer still meant to make never comes; the partner's does.
    QTest::qWait(200);
    partner.write("1\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->cell(1)->text(), QStringLiteral(" O"), kGuardMs);
    for (int n = 2; n <= 9; ++n)
        QCOMPARE(copy.window->cell(n)->text(), QString());
    // The player's answer goes over the link.
    copy.click(9);
    QTRY_VERIFY_WITH_TIMEOUT(partner.bytesAvailable() >= 3 || partner.waitForReadyRead(100), kGuardMs);
    QCOMPARE(partner.readAll(), QByteArray("9\r\n"));
}

void ComputerTest::menuAndStatus()
{
    Copy copy;
    QVERIFY(copy.action("levelMedium")->isChecked());
    copy.action("playComputer")->trigger();
    QCOMPARE(copy.window->statusText(), computerStatus(Level::Medium));
    copy.action("levelPerfect")->trigger();
    QCOMPARE(copy.window->statusText(), computerStatus(Level::Perfect));
    QVERIFY(!copy.action("levelMedium")->isChecked());
    copy.action("playComputer")->trigger();
    QVERIFY(!copy.window->table().playingComputer());
    QCOMPARE(copy.window->statusText(), statusText(Status::Listening));
    QCOMPARE(computerStatus(Level::Medium), QStringLiteral("Tegen de computer (Gemiddeld)"));
}

QTEST_MAIN(ComputerTest)
#include "tst_computer.moc"
