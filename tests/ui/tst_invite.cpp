// The window's part of inviting a partner through a relay: the menu item,
// the dialog that shows the game code (named for a screen reader, read and
// left by keys), the dialog that sets the relay, and the boxes that say why
// no relay could be used. What
// the table does at the relay is tested in tests/table against a real one;
// here the "relay" is a listener that takes connections and says nothing,
// so the invitation stays open while the test looks at it.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/RelayDialog.h"
#include "ui/Texts.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using vexmoor::ui::Caption;
using vexmoor::ui::MainWindow;
using vexmoor::ui::caption;

namespace {

constexpr int kGuardMs = 20000;  // a hang, not a slow machine

struct Copy {
    explicit Copy(std::optional<quint16> relayPort, std::optional<std::string> relayFromEnvironment = {})
    {
        vexmoor::table::TableConfig config = vexmoor::ui::test::privateConfig(dir);
        if (relayPort)
            config.choices.relay = vexmoor::net::PartnerAddress{"127.0.0.1", *relayPort};
        config.relayFromEnvironment = std::move(relayFromEnvironment);
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
    }

    QDialog* inviteDialog() const { return window->findChild<QDialog*>(QStringLiteral("inviteDialog")); }

    QTemporaryDir dir;
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
};

QMessageBox* visibleMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// A relay that takes every connection and says nothing.
struct SilentRelay {
    SilentRelay()
    {
        listening = server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                held << socket;
        });
    }
    ~SilentRelay() { qDeleteAll(held); }
    quint16 port() const { return server.serverPort(); }
    // The connections it holds, dropping those the copy closed.
    int openConnections()
    {
        int open = 0;
        for (QTcpSocket* socket : held) {
            socket->waitForReadyRead(0);
            if (socket->state() == QAbstractSocket::ConnectedState)
                ++open;
        }
        return open;
    }

    QTcpServer server;
    QList<QTcpSocket*> held;
    bool listening = false;
};

// Runs `answer` on the relay's dialog once it is open, while the menu
// item's handler waits in it; a check that fails in it leaves the dialog,
// which is then cancelled, so that the test goes on to its end.
void onRelayDialog(std::function<void(vexmoor::ui::RelayDialog*)> answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<vexmoor::ui::RelayDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

}  // namespace

class InviteTest : public QObject {
    Q_OBJECT
private slots:
    void theCodeIsShownAndTheWaitEndsByKeys();
    void theInvitationTakesTheFocusAndEndsTheListening();
    void withoutARelayTheBoxSaysSo();
    void theRelayIsSetInItsDialogByKeys();
    void theDialogSaysWhenTheEnvironmentWins();
};

void InviteTest::theCodeIsShownAndTheWaitEndsByKeys()
{
    SilentRelay relay;
    QVERIFY(relay.listening);
    Copy copy(relay.port());
    QAction* invite = copy.window->action(QStringLiteral("inviteRelay"));
    QVERIFY(invite);
    QCOMPARE(invite->text(), caption(Caption::InviteRelay));
    invite->trigger();

    QDialog* dialog = copy.inviteDialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kGuardMs);
    QCOMPARE(dialog->windowTitle(), caption(Caption::InviteTitle));
    auto* code = dialog->findChild<QLabel*>(QStringLiteral("gameCode"));
    QVERIFY(code);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{4}-[A-Z]{4}-[A-Z]{4}$")).match(code->text()).hasMatch(),
             qPrintable(code->text()));
    // A screen reader meets the code first, by its name, with the code read out.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), code, kGuardMs);
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(code);
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), caption(Caption::GameCodeName));
    QVERIFY(named->text(QAccessible::Description).contains(code->text()));
    // The copy waits at the relay on both channels, the game's and the chat's.
    QTRY_COMPARE_WITH_TIMEOUT(relay.openConnections(), 2, kGuardMs);

    // Esc gives the invitation up: the dialog goes, and so do the copy's
    // connections to the relay.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(relay.openConnections(), 0, kGuardMs);
    QVERIFY(!visibleMessageBox());

    // A second invitation has a code of its own.
    const QString first = code->text();
    invite->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kGuardMs);
    QVERIFY(code->text() != first);
}

// The invitation's window is a dialog like every other: taking the focus
// from the main window, it ends the listening (the status still says
// "Luisteren...", the panel beside it says not), and the host goes on
// waiting for his partner at the relay.
void InviteTest::theInvitationTakesTheFocusAndEndsTheListening()
{
    SilentRelay relay;
    QVERIFY(relay.listening);
    Copy copy(relay.port());
    copy.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(copy.window.get()));
    QVERIFY(copy.window->table().gameLink().serverActive());

    copy.window->action(QStringLiteral("inviteRelay"))->trigger();
    QDialog* dialog = copy.inviteDialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == dialog, kGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(!copy.window->table().gameLink().serverActive(), kGuardMs);
    QCOMPARE(copy.window->statusText(), vexmoor::ui::statusText(vexmoor::game::Status::Listening));
    QCOMPARE(copy.window->internetText(), vexmoor::ui::notListeningText());
    QTRY_COMPARE_WITH_TIMEOUT(relay.openConnections(), 2, kGuardMs);
    QVERIFY(dialog->isVisible());

    dialog->reject();
    QTRY_COMPARE_WITH_TIMEOUT(relay.openConnections(), 0, kGuardMs);
}

void InviteTest::withoutARelayTheBoxSaysSo()
{
    Copy copy(std::nullopt);
    copy.window->action(QStringLiteral("inviteRelay"))->trigger();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleMessageBox()) != nullptr, kGuardMs);
    QCOMPARE(box->text(), vexmoor::ui::relayProblemText(vexmoor::table::RelayProblem::NoRelay, {}));
    // It points at the menu item that sets one.
    const QString item = caption(Caption::FileMenu).remove(u'&') + " > " + caption(Caption::RelaySettings).remove(u'&');
    QVERIFY2(box->text().contains(item), qPrintable(box->text()));
    QVERIFY(!copy.inviteDialog() || !copy.inviteDialog()->isVisible());
}

// "Relay instellen..." under the file menu: the box is reached by its
// label's letter and named by it, what is typed is checked at each key
// (said beside the box and in its description, OK refused meanwhile), and
// an address confirmed by Enter is the relay the next invitation waits at.
void InviteTest::theRelayIsSetInItsDialogByKeys()
{
    QTcpServer silentRelay;
    QVERIFY(silentRelay.listen(QHostAddress::LocalHost));
    Copy copy(std::nullopt);
    QAction* item = copy.window->action(QStringLiteral("relay"));
    QVERIFY(item);
    QCOMPARE(item->text(), caption(Caption::RelaySettings));
    QMenu* file = copy.window->menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(item));

    const QString at = QStringLiteral("127.0.0.1:%1").arg(silentRelay.serverPort());
    bool answered = false;
    onRelayDialog([&](vexmoor::ui::RelayDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), caption(Caption::RelayTitle));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("RelayAddress"));
        QVERIFY(edit);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!edit->accessibleName().isEmpty());
        bool labelled = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labelled = labelled || (label->buddy() == edit && label->text().contains(u'&'));
        QVERIFY(labelled);
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("RelayFromEnvironment")));
        QPushButton* ok = nullptr;
        for (auto* button : dialog->findChildren<QPushButton*>())
            ok = button->isDefault() ? button : ok;
        QVERIFY(ok);
        QCOMPARE(dialog->checkText(), QString());

        QTest::keyClicks(edit, QStringLiteral("10.77.0.2:99999"));
        const QString said = caption(Caption::RelayNotAddress)
                                 .arg(vexmoor::ui::typedFaultText(vexmoor::net::AddressFault::BadPort));
        QCOMPARE(dialog->checkText(), said);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("RelayFault"))->isVisible());
        QCOMPARE(edit->accessibleDescription(), said);
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog->isVisible());

        edit->clear();
        QTest::keyClicks(edit, at);
        QCOMPARE(dialog->checkText(), QString());
        QVERIFY(ok->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        answered = true;
    });
    item->trigger();
    QVERIFY(answered);
    QCOMPARE(copy.window->table().relaySetting().chosen, at.toStdString());

    copy.window->action(QStringLiteral("inviteRelay"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(copy.inviteDialog() && copy.inviteDialog()->isVisible(), kGuardMs);
    QVERIFY(!visibleMessageBox());
    copy.inviteDialog()->reject();

    // Opened again it offers the relay chosen; Esc keeps it.
    onRelayDialog([&](vexmoor::ui::RelayDialog* dialog) {
        QCOMPARE(dialog->textValue(), at);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("RelayAddress")), QStringLiteral("x"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    item->trigger();
    QCOMPARE(copy.window->table().relaySetting().chosen, at.toStdString());
}

// While VEXMOOR_RELAY is set for the run the dialog says so, naming it as
// it was set (shown inert), and what is typed is still kept.
void InviteTest::theDialogSaysWhenTheEnvironmentWins()
{
    Copy copy(std::nullopt, std::string("relay.example\x1b[2J"));
    onRelayDialog([&](vexmoor::ui::RelayDialog* dialog) {
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("RelayFromEnvironment"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("VEXMOOR_RELAY=relay.example\u241B[2J")), qPrintable(note->text()));
        // With the line that says what is wrong shown too, every wrapped
        // line keeps its whole height.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("RelayAddress"));
        QTest::keyClicks(edit, QStringLiteral("kept.example:0"));
        const auto whole = [dialog] {
            for (const char* name : {"RelayFault", "RelayHint", "RelayFromEnvironment"}) {
                auto* line = dialog->findChild<QLabel*>(QString::fromLatin1(name));
                if (!line->isVisible() || line->height() < line->heightForWidth(line->width()))
                    return false;
            }
            return true;
        };
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(whole());
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        dialog->accept();
    });
    copy.window->action(QStringLiteral("relay"))->trigger();
    QCOMPARE(copy.window->table().relaySetting().chosen, std::string("kept.example"));
    copy.window->action(QStringLiteral("inviteRelay"))->trigger();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleMessageBox()) != nullptr, kGuardMs);
    QCOMPARE(box->text(), vexmoor::ui::relayProblemText(vexmoor::table::RelayProblem::NoRelayThisRun, {}));
}

VEXMOOR_TEST(tst_invite, InviteTest)
#include "tst_invite.moc"
