/*
 * Drives the whole main window as a user and a partner would, over real sockets on this machine,
 * and checks what the window shows, what goes over the wire and what the game and chat links do.
 * Most tests build a Copy, then let a plain socket or a second Copy play the partner; the chat
 * tests first set up a ChatProgramPlace, which decides whether a chat program can be found.
 * Replies come through the event loop, so results are mostly polled with the QTRY macros. Anything
 * that must act on a modal dialog is queued on a timer before the call that opens it.
 */
#include "QtTestMain.h"
#include "ui/AddressDialog.h"
#include "ui/CellEdit.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/ChatPanel.h"
#include "sound/SoundPlayer.h"
#include "ui/Texts.h"

#include "chat/ServerSocket.h"
#include "net/LineReader.h"
#include "link/Outbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <thread>

using vexmoor::game::Status;
using vexmoor::ui::statusText;
using vexmoor::ui::Caption;
using vexmoor::ui::caption;
using vexmoor::ui::ChatText;
using vexmoor::ui::chatText;
using vexmoor::link::Outbox;
using vexmoor::ui::ChatPanel;
using vexmoor::table::TableConfig;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::ui::MainWindow;

namespace {

// The two colours of a winning line: the winner's window paints it green and the loser's window
// paints the same cells red.
const QColor kGreen(0, 128, 0);
// Long enough to tell a hang from a slow machine.
constexpr std::chrono::seconds kHangGuard{10};
const QColor kRed(255, 0, 0);

// One copy of the program: its program-wide parts and its window, on
// ephemeral ports, with host.txt in a directory of its own.
struct Copy {
    // The defaults suit a copy that only hosts: a chatPort of 0 lets the system pick a free port,
    // which a test reads back from the listener. A test that joins a game or sends chat passes the
    // port of the server it set up for that.
    explicit Copy(quint16 connectPort = 1200, quint16 chatPartnerPort = 1024, quint16 chatPort = 0)
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        config.link.connectPort = connectPort;
        config.chatPartnerPort = chatPartnerPort;
        config.chatPort = chatPort;
        // Made here and not in the initialiser list because the configuration has to be filled in
        // first; the outbox and sounds already exist by then.
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
    }

    // The port the link really listens on, read back so that several copies can run side by side
    // without agreeing on a number.
    quint16 port() const { return window->table().gameLink().listenPort(); }
    // Focus changes count only from the active main window.
    bool activate()
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    QString hostFile() const { return dir.path() + QStringLiteral("/host.txt"); }
    QColor background(int n) const
    {
        // Read from the disabled colour group, since a played cell is disabled. Every comparison
        // uses this same group, so a cell that was never played can be compared with one that was.
        return window->cell(n)->palette().color(QPalette::Disabled, QPalette::Base);
    }

    // Members are destroyed from the last to the first, so the window goes before the sounds, the
    // outbox and the directory it was built with. Keep the window last.
    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
};

// Gives the first visible message box, or null when there is none. Hidden boxes are passed over,
// as a closed box may still exist as a widget.
QMessageBox* openMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

void closeMessageBoxes()
{
    // Searches afresh after each close instead of walking a list, so a box that went away together
    // with another is not touched. The loop ends because a closed box is no longer visible.
    while (QMessageBox* box = openMessageBox())
        box->close();
}

// Answers the next address dialog with `address` once it is open.
void answerAddressDialog(const QString& address)
{
    // Must be called before the action that opens the dialog: the timer fires from the event loop
    // the dialog itself runs, when the caller is already blocked in it.
    QTimer::singleShot(0, [address] {
        auto* dialog = qobject_cast<vexmoor::ui::AddressDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), caption(Caption::AddressTitle));
        QCOMPARE(dialog->labelText(), caption(Caption::AddressPrompt));
        dialog->setTextValue(address);
        dialog->accept();
    });
}

// A plain socket playing the partner, connected to the copy's game server.
bool connectPartner(Copy& copy, QTcpSocket& partner)
{
    // Being connected on this side only means that the system took the connection. The second wait
    // lets the event loop run until the window itself reports the partner, so a test can play at
    // once after this returns true.
    partner.connectToHost(QHostAddress::LocalHost, copy.port());
    return partner.waitForConnected(5000) && QTest::qWaitFor([&] {
        return copy.window->statusText() == statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1"));
    }, 5000);
}

void click(Copy& copy, int n)
{
    QTest::mouseClick(copy.window->cell(n), Qt::LeftButton);
}

}  // namespace

// Each test builds its own windows, sockets and directories, so the tests do not depend on their
// order.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsListeningWithTheInitialState();
    void clickPutsExactlyTheMoveOnTheWire();
    void partnerLineShowsTheOtherMarkAndAsksForAttention();
    void twoWindowsPlayAWinThroughTheAddressDialog();
    void aboutBoxDropsAHostedPartner();
    void overlongLineShowsThe500Message();
    void busyPortIsReportedAndNothingClaimsToListen();
    void closingWhileJoinedEndsPromptly();
    void menusAndQuickClicksKeepTheGameGoing();
    void breakingTheLinkOpensTheSideChat();
    void addressDialogOffersTheRememberedAddress();
    void chatPanelOpensBesideARunningGame();
    void chatProgramStartsInsteadOfThePanel();
    void chatPanelSaysWhenAnswersCannotArrive();
    void unreadChatLinesAreShownUntilTheChatOpens();

    // Runs after each test, also after a failed one. A box left open would otherwise be found by
    // openMessageBox() in the next test.
    void cleanup() { closeMessageBoxes(); }
};

void MainWindowTest::startsListeningWithTheInitialState()
{
    Copy copy;
    MainWindow& w = *copy.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Vexmoor"));
    // The height is that of the board and the status bar together; the menu bar is left out.
    QCOMPARE(w.centralWidget()->height() + w.statusBar()->height(), 434);
    QCOMPARE(w.centralWidget()->width(), 393);
    QCOMPARE(w.statusText(), statusText(Status::Listening));
    QVERIFY(w.action(QStringLiteral("listen"))->isChecked());
    QVERIFY(w.action(QStringLiteral("chooseX"))->isChecked());
    QVERIFY(!w.action(QStringLiteral("chooseO"))->isChecked());
    QVERIFY(w.action(QStringLiteral("newGame"))->isEnabled());
    QVERIFY(!w.action(QStringLiteral("mute"))->isChecked());
    QVERIFY(w.table().gameLink().serverActive());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.counterText(i), QStringLiteral("0"));
    QVERIFY(!w.memo()->isVisible());
    QCOMPARE(w.cell(3)->geometry(), QRect(262, 39, 121, 118));
}

void MainWindowTest::clickPutsExactlyTheMoveOnTheWire()
{
    Copy copy;
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));
    QVERIFY(!copy.window->action(QStringLiteral("listen"))->isChecked());

    click(copy, 5);
    QCOMPARE(copy.window->cell(5)->text(), QStringLiteral(" X"));
    QVERIFY(!copy.window->cell(5)->isEnabled());
    QByteArray got;
    // The expression is evaluated again at each poll, so += gathers the bytes however they are
    // split. Three bytes are a full move: the digit, CR and LF.
    QTRY_VERIFY((got += partner.readAll()).size() >= 3);
    // A little longer, to catch anything sent after the move; the comparison below then proves
    // that the move was all there was.
    QTest::qWait(50);
    got += partner.readAll();
    QCOMPARE(got, QByteArray("5\r\n"));

    click(copy, 1);  // waiting for the partner: nothing happens
    QCOMPARE(copy.window->cell(1)->text(), QString());
}

void MainWindowTest::partnerLineShowsTheOtherMarkAndAsksForAttention()
{
    Copy copy;
    // Set up before the partner connects, so that no sound is missed.
    QSignalSpy sounds(&copy.sounds, &SoundPlayer::started);
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));

    partner.write("3\r\n");
    QTRY_COMPARE(copy.window->cell(3)->text(), QStringLiteral(" O"));
    QVERIFY(!copy.window->cell(3)->isEnabled());
    // Polled apart from the mark, because the sound need not have started at the moment the cell
    // changes.
    QTRY_VERIFY(!sounds.isEmpty());
    QCOMPARE(sounds.last().at(0).toString(), QStringLiteral("message"));

    copy.window->action(QStringLiteral("mute"))->trigger();
    QVERIFY(copy.window->action(QStringLiteral("mute"))->isChecked());
    // Forgets the sound of the first move, so that the check for silence is about the second one
    // alone.
    sounds.clear();
    // The partner moves again without an answer from this window, and the move is still shown.
    partner.write("7\r\n");
    QTRY_COMPARE(copy.window->cell(7)->text(), QStringLiteral(" O"));
    // Gives a sound that should not come the time to show itself; checking at once would prove
    // little.
    QTest::qWait(20);
    QVERIFY(sounds.isEmpty());
}

void MainWindowTest::twoWindowsPlayAWinThroughTheAddressDialog()
{
    // The host comes first, because the joiner has to be given its port to connect to.
    Copy host;
    Copy joiner(host.port());
    QVERIFY(joiner.activate());

    answerAddressDialog(QStringLiteral("127.0.0.1"));
    joiner.window->action(QStringLiteral("connect"))->trigger();
    // The attempt runs while the window goes on.
    QCOMPARE(joiner.window->statusText(), statusText(Status::Connecting, QStringLiteral("127.0.0.1")));
    QTRY_COMPARE(joiner.window->statusText(), statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")));
    QTRY_COMPARE(host.window->statusText(), statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")));
    QFile hostTxt(joiner.hostFile());
    QVERIFY(hostTxt.open(QIODevice::ReadOnly));
    QCOMPARE(hostTxt.readAll(), QByteArray("127.0.0.1"));
    // A copy that has joined another's game no longer hosts one itself.
    QVERIFY(!joiner.window->table().gameLink().serverActive());

    joiner.window->action(QStringLiteral("chooseO"))->trigger();
    // The host plays the even steps and the joiner the odd ones: the host takes 1, 2 and 3, the
    // joiner 4 and 5. The fifth move completes the top row for the host.
    const int moves[] = {1, 4, 2, 5, 3};
    for (int i = 0; i < 5; ++i) {
        Copy& mover = i % 2 == 0 ? host : joiner;
        Copy& other = i % 2 == 0 ? joiner : host;
        click(mover, moves[i]);
        // The next click has to wait until this move has arrived, as a click made out of turn does
        // nothing.
        QTRY_VERIFY(!other.window->cell(moves[i])->text().isEmpty());
    }

    for (int n : {1, 2, 3}) {
        QCOMPARE(host.background(n), kGreen);
        // Polled for the joiner only: the host knows of its win on its own click, while the joiner
        // learns of the last move over the link.
        QTRY_COMPARE(joiner.background(n), kRed);
    }
    // Cell 4 was played and cell 9 was not, yet they look the same: only the winning line is
    // coloured.
    QCOMPARE(host.background(4), host.background(9));
    // The same game counts in counter 0 for the winner and in counter 1 for the loser.
    QCOMPARE(host.window->counterText(0), QStringLiteral("1"));
    QCOMPARE(joiner.window->counterText(1), QStringLiteral("1"));
    QVERIFY(host.window->action(QStringLiteral("newGame"))->isEnabled());
    QVERIFY(!joiner.window->action(QStringLiteral("newGame"))->isEnabled());
    // The host began with X and the joiner had picked O; by the end of the game the choices are
    // the other way round.
    QVERIFY(host.window->action(QStringLiteral("chooseO"))->isChecked());
    QVERIFY(joiner.window->action(QStringLiteral("chooseX"))->isChecked());

    // The winner starts the next game: both boards clear.
    host.window->action(QStringLiteral("newGame"))->trigger();
    QTRY_COMPARE(joiner.window->cell(1)->text(), QString());
    QVERIFY(joiner.window->cell(1)->isEnabled());
    QCOMPARE(host.window->cell(1)->text(), QString());
}

void MainWindowTest::aboutBoxDropsAHostedPartner()
{
    Copy copy;
    QVERIFY(copy.activate());
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));

    // Queued first, because the box holds up onAbout() until it is closed. The delay gives the box
    // time to open, and the null check covers the case that no modal widget is up.
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    copy.window->onAbout();
    QTRY_COMPARE(partner.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(copy.window->statusText(), statusText(Status::Listening));
    QVERIFY(!copy.window->table().gameLink().serverActive());
    // The status says what it always said; the panel beside it, the truth.
    QCOMPARE(copy.window->internetText(), vexmoor::ui::notListeningText());
}

void MainWindowTest::overlongLineShowsThe500Message()
{
    Copy copy;
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));

    // Far too long for a move and without a line end, so the reader has to give up on its length
    // instead of waiting for the rest.
    partner.write(QByteArray(20000, 'x'));
    QTRY_VERIFY(openMessageBox());
    QCOMPARE(openMessageBox()->text(),
             vexmoor::ui::problemText({vexmoor::link::Problem::Kind::HostingError, vexmoor::net::kMaxLineLengthExceeded}));
    QCOMPARE(openMessageBox()->windowTitle(), QCoreApplication::applicationName());
    // The report does not keep the connection: the partner is dropped and the status goes back to
    // what it was before anyone joined.
    QTRY_COMPARE(partner.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(copy.window->statusText(), statusText(Status::Listening));
}

void MainWindowTest::busyPortIsReportedAndNothingClaimsToListen()
{
    QTcpServer squatter;
    // Port 0 takes any free port, and the server holds it until the end of the test, so the window
    // is sure to find it taken.
    QVERIFY(squatter.listen(QHostAddress::Any, 0));

    // Built by hand because Copy has no parameter for the listening port. The order matters here
    // as it does there: the window is declared last and goes first.
    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    TableConfig config = vexmoor::ui::test::privateConfig(dir);
    config.link.listenPort = squatter.serverPort();
    MainWindow window(outbox, sounds, config);
    window.start();
    window.show();

    QTRY_VERIFY(openMessageBox());
    QCOMPARE(openMessageBox()->text(),
             vexmoor::ui::problemText(
                 {vexmoor::link::Problem::Kind::CannotListen, "Address already in use", squatter.serverPort()}));
    QVERIFY(!window.action(QStringLiteral("listen"))->isChecked());
    // Checks with contains, so the claim may not appear as part of a longer status either.
    QVERIFY(!window.statusText().contains(statusText(Status::Listening)));
    QVERIFY(!window.table().gameLink().serverActive());
}

void MainWindowTest::closingWhileJoinedEndsPromptly()
{
    QTcpServer partner;  // never reads, never writes
    QVERIFY(partner.listen(QHostAddress::LocalHost, 0));
    // The partner's port becomes the one to connect to, so this copy joins instead of hosting.
    Copy copy(partner.serverPort());
    QVERIFY(copy.activate());
    answerAddressDialog(QStringLiteral("127.0.0.1"));
    copy.window->onConnect();
    QTRY_VERIFY(copy.window->table().gameLink().clientConnected());
    QTRY_VERIFY(partner.hasPendingConnections());
    QTcpSocket* peer = partner.nextPendingConnection();
    peer->write("4");  // half a line: the link waits for the rest
    QVERIFY(peer->waitForBytesWritten(5000));
    QTest::qWait(50);  // the half line has arrived by now

    // Should closing wait for the rest of the line, the partner sends it
    // after a while, so that the fault fails the test instead of hanging it.
    std::promise<void> closed;
    // A thread of its own is needed because close() runs on the test's thread and would block it.
    // It writes to the bare descriptor, since a QTcpSocket may only be used from the thread it
    // lives in, and MSG_NOSIGNAL keeps a connection that has already closed from ending the
    // program with SIGPIPE.
    std::thread partnerEndsTheLine([fd = peer->socketDescriptor(), done = closed.get_future()] {
        if (done.wait_for(kHangGuard) == std::future_status::timeout)
            ::send(int(fd), "\r\n", 2, MSG_NOSIGNAL);
    });
    QElapsedTimer timer;
    timer.start();
    copy.window->close();
    const qint64 took = timer.elapsed();
    // Wakes the helper at once; without it the join below would last the full ten seconds of the
    // guard.
    closed.set_value();
    partnerEndsTheLine.join();
    // Checked only after the join: a failing QVERIFY2 returns from the test, and destroying a
    // thread that was not joined ends the whole program.
    QVERIFY2(took < std::chrono::milliseconds(kHangGuard).count(), "closing waited for the partner's line");
    QVERIFY(!copy.window->table().gameLink().clientConnected());
}

// Opening a menu is no dialog taking the focus: the link stays. The second
// press of a quick double click on a cell is a click too.
void MainWindowTest::menusAndQuickClicksKeepTheGameGoing()
{
    Copy copy;
    QVERIFY(copy.activate());
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));

    QMenu* game = copy.window->menuBar()->actions().at(1)->menu();
    // popup() returns at once, unlike exec(), so the test can look at the link while the menu is
    // open.
    game->popup(copy.window->mapToGlobal(QPoint(40, 0)));
    QTRY_VERIFY(game->isVisible());
    QTest::qWait(50);
    game->close();
    QTest::qWait(50);
    QVERIFY(copy.window->table().gameLink().serverActive());
    QCOMPARE(partner.state(), QAbstractSocket::ConnectedState);

    QWidget* cell = copy.window->cell(2);
    const QPoint centre = cell->rect().center();
    // Sent directly, so that the cell gets the double-click event alone, without an ordinary press
    // before it that could have made the move.
    QMouseEvent second(QEvent::MouseButtonDblClick, centre, cell->mapToGlobal(centre),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &second);
    QCOMPARE(copy.window->cell(2)->text(), QStringLiteral(" X"));
    QByteArray got;
    QTRY_COMPARE(got += partner.readAll(), QByteArray("2\r\n"));
}

void MainWindowTest::breakingTheLinkOpensTheSideChat()
{
    Copy copy;
    QSignalSpy sounds(&copy.sounds, &SoundPlayer::started);
    QVERIFY(!copy.window->table().chatListener().isActive());
    // Breaking the link swaps the two servers: the game server stops and the chat listener starts,
    // while the status text stays the same.
    copy.window->action(QStringLiteral("breakLink"))->trigger();
    QVERIFY(copy.window->table().chatListener().isActive());
    QVERIFY(!copy.window->table().gameLink().serverActive());
    QCOMPARE(copy.window->statusText(), statusText(Status::Listening));

    QTcpSocket chatter;
    chatter.connectToHost(QHostAddress::LocalHost, copy.window->table().chatListener().serverPort());
    QVERIFY(chatter.waitForConnected(5000));
    QTRY_COMPARE(copy.window->statusText(), statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")));
    // The second piece has no line end, and is shown all the same while the connection is still
    // open: "hallo" and "daar" become two lines, each with the mark for received text.
    chatter.write("hallo\r\ndaar");
    QTRY_COMPARE(copy.window->memo()->toPlainText(), chatText(ChatText::ReceivedMark) + QStringLiteral("hallo\n") + chatText(ChatText::ReceivedMark) + QStringLiteral("daar"));
    QTRY_VERIFY(!sounds.isEmpty() && sounds.last().at(0).toString() == QStringLiteral("message"));
    chatter.disconnectFromHost();
    QTRY_COMPARE(copy.window->statusText(), statusText(Status::Listening));

    copy.window->action(QStringLiteral("exit"))->trigger();
    // The window object still exists after closing, so its listener can still be asked.
    QVERIFY(!copy.window->table().chatListener().isActive());
}

// Only the first line of host.txt is offered, fully selected; Cancel leaves
// the copy neither listening nor connected, the status as it was.
void MainWindowTest::addressDialogOffersTheRememberedAddress()
{
    Copy copy;
    // Written after the window has started, so the offered address must come from reading the file
    // when the dialog opens.
    QFile hostTxt(copy.hostFile());
    QVERIFY(hostTxt.open(QIODevice::WriteOnly));
    hostTxt.write("127.0.0.1\r\nsomething else");
    hostTxt.close();

    QString offered, selected;
    int maxLength = 0;
    // The variables can be captured by reference because onConnect() returns only after the dialog
    // has closed, when the timer has long fired.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<vexmoor::ui::AddressDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>();
        offered = edit->text();
        selected = edit->selectedText();
        maxLength = edit->maxLength();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    copy.window->onConnect();
    QCOMPARE(offered, QStringLiteral("127.0.0.1"));
    QCOMPARE(selected, offered);
    QCOMPARE(maxLength, 255);
    QCOMPARE(copy.window->statusText(), statusText(Status::Listening));
    QVERIFY(!copy.window->table().gameLink().serverActive());
    QVERIFY(!copy.window->table().gameLink().clientConnected());
    QVERIFY(!copy.window->action(QStringLiteral("listen"))->isChecked());
}

namespace {

// The working directory and the search path of a test, with or without a
// chat program; put back as they were at the end.
struct ChatProgramPlace {
    // The old values are saved before the body changes them. Both settings belong to the whole
    // process, so the place must be made before the window is asked to open the chat.
    ChatProgramPlace()
        : savedDir(QDir::currentPath()), savedPath(qgetenv("PATH"))
    {
        // An empty directory as the whole search path: no chat program installed on the machine
        // can be found by way of it.
        QDir(dir.path()).mkdir(QStringLiteral("bin"));
        QDir::setCurrent(dir.path());
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
    }
    ~ChatProgramPlace()
    {
        // The body runs before the members are destroyed, so the process has left the temporary
        // directory by the time that is removed.
        QDir::setCurrent(savedDir);
        qputenv("PATH", savedPath);
    }
    // A chat.exe here that leaves a file behind when it runs.
    QString addProgram()
    {
        // A full path, so the file turns up here whatever directory the program is run in.
        const QString marker = dir.filePath(QStringLiteral("started"));
        QFile file(dir.filePath(QStringLiteral("chat.exe")));
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(marker).toLocal8Bit());
        file.close();
        // Without the right to execute, the file could not be started as a program.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return marker;
    }

    QTemporaryDir dir;
    QString savedDir;
    QByteArray savedPath;
};

}  // namespace

// No chat program anywhere: the panel opens in the window, which grows to
// the right and keeps its board where it was. The game link stays up, the
// typed line reaches the partner's chat, and a move still goes through.
// The same menu item closes the panel and the window is as before.
void MainWindowTest::chatPanelOpensBesideARunningGame()
{
    ChatProgramPlace place;
    QTcpServer partnerChat;
    QVERIFY(partnerChat.listen(QHostAddress::LocalHost, 0));
    // The chat partner's port is that of partnerChat, so the typed line ends up there. The connect
    // port plays no part, because the partner comes to this copy.
    Copy copy(1200, partnerChat.serverPort());
    MainWindow& w = *copy.window;
    QVERIFY(copy.activate());
    QTcpSocket partner;
    QVERIFY(connectPartner(copy, partner));
    const QSize closed = w.size();
    const QRect cell9 = w.cell(9)->geometry();

    w.action(QStringLiteral("openChat"))->trigger();
    ChatPanel* panel = w.chatPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(w.size(), closed + QSize(ChatPanel::kWidth, 0));
    QCOMPARE(w.cell(9)->geometry(), cell9);
    QVERIFY(w.memo()->isVisible());
    // Turns the memo's place into coordinates of the central widget, whatever the menu bar takes
    // up. Its left edge at 400 lies just past the board, which is 393 wide.
    QCOMPARE(QRect(w.memo()->mapTo(&w, QPoint(0, 0)) - w.centralWidget()->pos(), w.memo()->size()),
             QRect(400, 227, 338, 182));
    QCOMPARE(QApplication::focusWidget(), panel->inputLine());
    QCOMPARE(panel->addressField()->text(), QStringLiteral("127.0.0.1"));
    QVERIFY(w.table().chatListener().isActive());

    QTest::keyClicks(panel->inputLine(), QStringLiteral("hallo"));
    QTest::keyClick(panel->inputLine(), Qt::Key_Return);
    QVERIFY(partnerChat.waitForNewConnection(10000));
    QTcpSocket* chat = partnerChat.nextPendingConnection();
    QByteArray said;
    QTRY_COMPARE(said += chat->readAll(), QByteArray("hallo\r\n"));
    QTRY_COMPARE(w.memo()->toPlainText(), chatText(ChatText::OwnMark) + QStringLiteral("hallo"));

    // From here on the game link is checked again: opening the chat must neither drop the partner
    // nor change the status, and a move must still arrive.
    QCOMPARE(partner.state(), QAbstractSocket::ConnectedState);
    QVERIFY(w.table().gameLink().serverActive());
    QCOMPARE(w.statusText(), statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")));
    click(copy, 5);
    QByteArray moved;
    QTRY_COMPARE(moved += partner.readAll(), QByteArray("5\r\n"));

    w.action(QStringLiteral("openChat"))->trigger();
    QVERIFY(!panel->isVisible());
    QVERIFY(!w.memo()->isVisible());
    QCOMPARE(w.size(), closed);
    QCOMPARE(partner.state(), QAbstractSocket::ConnectedState);
    // The listener it switched on stays on until Afsluiten, as after
    // Verbinding verbreken.
    QVERIFY(w.table().chatListener().isActive());
    w.action(QStringLiteral("exit"))->trigger();
    QVERIFY(!w.table().chatListener().isActive());
}

void MainWindowTest::chatProgramStartsInsteadOfThePanel()
{
    ChatProgramPlace place;
    const QString marker = place.addProgram();
    Copy copy;
    const QSize closed = copy.window->size();
    copy.window->action(QStringLiteral("openChat"))->trigger();
    // The program runs as a separate process, so the file it leaves may take a while to appear.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    QVERIFY(!copy.window->chatPanel()->isVisible());
    QCOMPARE(copy.window->size(), closed);
    QVERIFY(!copy.window->table().chatListener().isActive());
}

// Another program holds the side-chat port: the panel opens all the same,
// and says why the partner's answers will not arrive.
void MainWindowTest::chatPanelSaysWhenAnswersCannotArrive()
{
    ChatProgramPlace place;
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    // The third argument is the port this copy wants for its own chat listener, which the squatter
    // holds.
    Copy copy(1200, 1024, squatter.serverPort());
    MainWindow& window = *copy.window;
    window.onOpenChat();
    QVERIFY(window.chatPanel()->isVisible());
    QVERIFY(!window.table().chatListener().isActive());
    const QString status = window.chatPanel()->statusText();
    // Filling the placeholder with nothing leaves the fixed part of the text. The status has to
    // start with it and be longer, so a reason follows, whatever its wording.
    QVERIFY2(status.startsWith(chatText(ChatText::NotListening).arg(QString())) && status.size() > chatText(ChatText::NotListening).arg(QString()).size(),
             qPrintable(status));
}

// A line that arrives while the chat panel is closed leaves a mark beside
// "&Open Chatten" (whose caption stays) and a dot at the status bar's end
// until the chat is opened, by the item or the dot; the item is checked
// while the panel is open, and what arrives then leaves no mark.
void MainWindowTest::unreadChatLinesAreShownUntilTheChatOpens()
{
    // No program is added, so the chat item opens the panel in the window and not something
    // outside it.
    ChatProgramPlace place;
    Copy copy;
    MainWindow& w = *copy.window;
    QAction* item = w.action(QStringLiteral("openChat"));
    auto* dot = w.findChild<QToolButton*>(QStringLiteral("unreadChat"));
    QVERIFY(item && dot);
    // Both marks must be there together; one of them alone does not count as shown.
    auto unreadShown = [&] { return dot->isVisible() && !item->icon().isNull(); };
    QVERIFY(!dot->isVisible() && item->icon().isNull() && !item->isChecked());

    w.action(QStringLiteral("breakLink"))->trigger();
    QTcpSocket chatter;
    chatter.connectToHost(QHostAddress::LocalHost, w.table().chatListener().serverPort());
    QVERIFY(chatter.waitForConnected(5000));
    chatter.write("hallo\r\n");
    QTRY_VERIFY(unreadShown());
    QCOMPARE(item->text(), caption(Caption::OpenChat));
    QVERIFY(!item->isChecked());
    QCOMPARE(dot->accessibleName(), caption(Caption::UnreadChat));
    QCOMPARE(item->toolTip(), caption(Caption::UnreadChat));

    QTest::mouseClick(dot, Qt::LeftButton);
    QVERIFY(w.chatPanel()->isVisible());
    QVERIFY(item->isChecked());
    QVERIFY(!dot->isVisible() && item->icon().isNull());
    // The line that came in while the panel was closed was kept, and is there to read once it
    // opens.
    QTRY_COMPARE(w.memo()->toPlainText(), chatText(ChatText::ReceivedMark) + QStringLiteral("hallo"));
    chatter.write("nog een\r\n");
    // Waits until the line has arrived; only then does the missing dot say anything about lines
    // read in an open panel.
    QTRY_VERIFY(w.memo()->toPlainText().endsWith(QStringLiteral("nog een")));
    QVERIFY(!dot->isVisible());

    item->trigger();
    QVERIFY(!w.chatPanel()->isVisible());
    QVERIFY(!item->isChecked());
    QCOMPARE(item->text(), caption(Caption::OpenChat));
    chatter.write("later\r\n");
    QTRY_VERIFY(unreadShown());
    // The other way to open the chat: the item clears the marks as the dot did before.
    item->trigger();
    QVERIFY(item->isChecked() && !dot->isVisible());
}

VEXMOOR_TEST(tst_mainwindow, MainWindowTest)
#include "tst_mainwindow.moc"
