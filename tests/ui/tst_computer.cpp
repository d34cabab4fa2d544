// Playing against the computer in the window: the menu items, the status
// text, and the item as a partner who connects leaves it. The computer's
// rules themselves are the table's (tests/table).
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/Texts.h"

#include "link/Outbox.h"
#include "ui/MainWindow.h"
#include "sound/SoundPlayer.h"

#include <QAction>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using vexmoor::game::Level;
using vexmoor::game::Status;
using vexmoor::link::Outbox;
using vexmoor::ui::MainWindow;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::table::TableConfig;
using vexmoor::ui::computerStatus;
using vexmoor::ui::statusText;

namespace {

// Upper bound for each wait on the socket or the window. A wait ends as soon as its condition
// holds, so only a failing run takes this long.
constexpr int kGuardMs = 20000;

struct Copy {
    Copy()
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
    }
    QAction* action(const char* name) const { return window->action(QString::fromLatin1(name)); }

    // The window is built on references to `outbox` and `sounds`, so it is declared last: members
    // are destroyed in reverse order, and it goes before what it uses.
    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
};

}  // namespace

class ComputerTest : public QObject {
    Q_OBJECT
private slots:
    void aPartnerWhoConnectsUnchecksAndDisablesTheItem();
    void menuAndStatus();
};

void ComputerTest::aPartnerWhoConnectsUnchecksAndDisablesTheItem()
{
    Copy copy;
    copy.action("playComputer")->trigger();
    // Establishes that the item was on, so that finding it unchecked below can be put down to the
    // partner.
    QVERIFY(copy.action("playComputer")->isChecked());

    QTcpSocket partner;
    partner.connectToHost(QHostAddress::LocalHost, copy.window->table().gameLink().listenPort());
    QVERIFY(partner.waitForConnected(kGuardMs));
    // `waitForConnected` proves only the partner's end. The window takes the connection in its own
    // event loop, which this wait keeps running.
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->statusText(),
                              statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")), kGuardMs);
    // Checked without another wait: the item must already have changed by the time the status
    // names the partner.
    QVERIFY(!copy.action("playComputer")->isChecked());
    QVERIFY(!copy.action("playComputer")->isEnabled());

    partner.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->statusText(), statusText(Status::Listening), kGuardMs);
    QVERIFY(copy.action("playComputer")->isEnabled());
}

void ComputerTest::menuAndStatus()
{
    Copy copy;
    QVERIFY(copy.action("levelMedium")->isChecked());
    copy.action("playComputer")->trigger();
    QCOMPARE(copy.window->statusText(), computerStatus(Level::Medium));
    // Picked while the computer is playing: the status must follow at once, without restarting the
    // game.
    copy.action("levelPerfect")->trigger();
    QCOMPARE(copy.window->statusText(), computerStatus(Level::Perfect));
    QVERIFY(!copy.action("levelMedium")->isChecked());
    // The same item again, now as the off switch.
    copy.action("playComputer")->trigger();
    QVERIFY(!copy.window->table().playingComputer());
    QCOMPARE(copy.window->statusText(), statusText(Status::Listening));
    // The comparisons above take their expected text from `computerStatus` itself, so only this
    // literal would catch a wrong wording.
    QCOMPARE(computerStatus(Level::Medium), QStringLiteral("Tegen de computer (Gemiddeld)"));
}

VEXMOOR_TEST(tst_computer, ComputerTest)
#include "tst_computer.moc"
