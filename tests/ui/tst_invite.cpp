// The window's part of inviting a partner through a relay: the menu item,
// the dialog that shows the game code (named for a screen reader, read and
// left by keys), and the boxes that say why no relay could be used. What
// the table does at the relay is tested in tests/table against a real one;
// here the "relay" is a listener that takes connections and says nothing,
// so the invitation stays open while the test looks at it.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/Texts.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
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
    explicit Copy(std::optional<quint16> relayPort)
    {
        vexmoor::table::TableConfig config = vexmoor::ui::test::privateConfig(dir);
        if (relayPort)
            config.choices.relay = vexmoor::net::PartnerAddress{"127.0.0.1", *relayPort};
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

// Connections that the silent relay holds, dropping those the copy closed.
int openConnections(QList<QTcpSocket*>& held)
{
    int open = 0;
    for (QTcpSocket* socket : held) {
        socket->waitForReadyRead(0);
        if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

}  // namespace

class InviteTest : public QObject {
    Q_OBJECT
private slots:
    void theCodeIsShownAndTheWaitEndsByKeys();
    void withoutARelayTheBoxSaysSo();
};

void InviteTest::theCodeIsShownAndTheWaitEndsByKeys()
{
    QTcpServer silentRelay;
    QVERIFY(silentRelay.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    connect(&silentRelay, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = silentRelay.nextPendingConnection())
            held << socket;
    });
    Copy copy(silentRelay.serverPort());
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
    QTRY_COMPARE_WITH_TIMEOUT(openConnections(held), 2, kGuardMs);

    // Esc gives the invitation up: the dialog goes, and so do the copy's
    // connections to the relay.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(openConnections(held), 0, kGuardMs);
    QVERIFY(!visibleMessageBox());

    // A second invitation has a code of its own.
    const QString first = code->text();
    invite->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kGuardMs);
    QVERIFY(code->text() != first);
    qDeleteAll(held);
}

void InviteTest::withoutARelayTheBoxSaysSo()
{
    Copy copy(std::nullopt);
    copy.window->action(QStringLiteral("inviteRelay"))->trigger();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleMessageBox()) != nullptr, kGuardMs);
    QCOMPARE(box->text(), vexmoor::ui::relayProblemText(vexmoor::table::RelayProblem::NoRelay, {}));
    QVERIFY(box->text().contains(QStringLiteral("VEXMOOR_RELAY")));
    QVERIFY(!copy.inviteDialog() || !copy.inviteDialog()->isVisible());
}

VEXMOOR_TEST(tst_invite, InviteTest)
#include "tst_invite.moc"
