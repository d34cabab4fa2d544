// The window by keyboard and as a screen reader reads it: the board first
// in the tab chain, the arrows moving in the grid, Enter playing a cell; a
// name of its own for every control the focus reaches; and the news of the
// partner's move and the game's end told on the control that has the focus.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/Texts.h"

#include "lan/Discovery.h"
#include "link/Outbox.h"
#include "ui/AddressDialog.h"
#include "ui/CellEdit.h"
#include "ui/ChatPanel.h"
#include "ui/MainWindow.h"
#include "ui/RelayDialog.h"
#include "sound/SoundPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QToolButton>
#include <QtTest>

#include <memory>

using vexmoor::game::Status;
using vexmoor::link::Outbox;
using vexmoor::ui::MainWindow;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::ui::statusText;

namespace {

// One copy, active, with a plain socket on its game port as the partner.
struct Copy {
    Copy()
    {
        window = std::make_unique<MainWindow>(outbox, sounds, vexmoor::ui::test::privateConfig(dir));
        window->start();
        window->show();
        window->activateWindow();
    }
    bool link()
    {
        partner.connectToHost(QHostAddress::LocalHost, window->table().gameLink().listenPort());
        return QTest::qWaitForWindowActive(window.get()) && partner.waitForConnected(5000)
               && QTest::qWaitFor([&] {
                      return window->statusText()
                             == statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1"));
                  }, 5000);
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    int focusedCell() const
    {
        for (int n = 1; n <= 9; ++n)
            if (window->cell(n) == focus())
                return n;
        return 0;
    }
    void key(Qt::Key key) { QTest::keyClick(focus(), key); }
    // The moves the partner has received, as one string of cell numbers.
    QByteArray received()
    {
        QTest::qWait(50);
        return partner.readAll().replace("\r\n", "");
    }
    void partnerMoves(const char* cell)
    {
        partner.write(QByteArray(cell) + "\r\n");
        const int n = cell[0] - '0';
        QVERIFY(QTest::qWaitFor([&] { return !window->cell(n)->isEnabled(); }, 5000));
    }

    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
    QTcpSocket partner;
};

QString accessibleText(QObject* object, QAccessible::Text text)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(text) : QString();
}

// The names of the controls Tab reaches in `top`, each of which must have
// one, and no two the same.
void checkNamesUnique(QWidget* top, const char* what)
{
    QStringList names;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        const QString name = accessibleText(w, QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("%1: %2 has no name").arg(what, w->objectName())));
        QVERIFY2(!names.contains(name), qPrintable(QStringLiteral("%1: \"%2\" twice").arg(what, name)));
        names << name;
    }
    QVERIFY(names.size() >= 3);
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void boardFirstArrowsMoveInTheGridAndEnterPlays();
    void aMoveUnderTheFocusHandsItToTheNextFreeCell();
    void everyControlTheFocusReachesHasItsOwnName();
    void cellsAndCountersSayWhatTheyShow();
    void partnersMoveAndResultAreToldWhereTheFocusIs();
    void menuLettersAreUniqueInEachMenu();
    void newGameAndExitHaveTheDesktopsKeys();
};

void KeyboardTest::boardFirstArrowsMoveInTheGridAndEnterPlays()
{
    Copy copy;
    QVERIFY(copy.link());
    QCOMPARE(copy.focusedCell(), 1);

    // Tab walks the board row by row, then on to the picture button.
    for (int n = 2; n <= 9; ++n) {
        copy.key(Qt::Key_Tab);
        QCOMPARE(copy.focusedCell(), n);
    }
    copy.key(Qt::Key_Tab);
    QCOMPARE(copy.focus(), copy.window->findChild<QToolButton*>(QStringLiteral("connectButton")));

    // The partner holds 5; the arrows pass over it and stop at the edges.
    copy.window->cell(1)->setFocus();
    copy.partnerMoves("5");
    const struct { Qt::Key key; int to; } walk[] = {
        {Qt::Key_Left, 1}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 8},
        {Qt::Key_Down, 8}, {Qt::Key_Right, 9}, {Qt::Key_Right, 9}, {Qt::Key_Up, 6},
        {Qt::Key_Left, 4}, {Qt::Key_Left, 4}, {Qt::Key_Up, 1},
    };
    for (const auto& step : walk) {
        copy.key(step.key);
        QCOMPARE(copy.focusedCell(), step.to);
    }

    // Typing still writes into the cell; Enter plays it as a click does.
    QTest::keyClicks(copy.focus(), QStringLiteral("ab"));
    QCOMPARE(copy.window->table().match().board().text(1), std::string("ab"));
    copy.key(Qt::Key_Right);
    copy.key(Qt::Key_Return);
    QCOMPARE(copy.received(), QByteArray("2"));
    QCOMPARE(copy.window->cell(2)->text(), QStringLiteral(" X"));
}

void KeyboardTest::aMoveUnderTheFocusHandsItToTheNextFreeCell()
{
    Copy copy;
    QVERIFY(copy.link());
    copy.window->cell(9)->setFocus();
    copy.key(Qt::Key_Enter);  // the keypad's
    QCOMPARE(copy.received(), QByteArray("9"));
    QCOMPARE(copy.focusedCell(), 8);  // none after the last: the nearest before it

    copy.partnerMoves("8");
    QCOMPARE(copy.focusedCell(), 7);
    copy.window->cell(3)->setFocus();
    copy.key(Qt::Key_Return);
    QCOMPARE(copy.received(), QByteArray("3"));
    QCOMPARE(copy.focusedCell(), 4);
}

void KeyboardTest::everyControlTheFocusReachesHasItsOwnName()
{
    Copy copy;
    checkNamesUnique(copy.window.get(), "main window");
    copy.window->action(QStringLiteral("openChat"))->trigger();
    QVERIFY(copy.window->chatPanel()->isVisible());
    checkNamesUnique(copy.window.get(), "with the chat panel");
    QCOMPARE(accessibleText(copy.window->memo(), QAccessible::Name),
             vexmoor::ui::chatText(vexmoor::ui::ChatText::LogName));

    std::unique_ptr<vexmoor::lan::Discovery> discovery = vexmoor::lan::makeNoDiscovery();
    vexmoor::ui::AddressDialog dialog(*discovery, QStringLiteral("127.0.0.1"));
    dialog.show();
    checkNamesUnique(&dialog, "address dialog");
    QCOMPARE(accessibleText(dialog.findChild<QWidget*>(QStringLiteral("PartnerList")), QAccessible::Name),
             vexmoor::ui::caption(vexmoor::ui::Caption::PartnerListName));

    vexmoor::ui::RelayDialog relay(QStringLiteral("relay.example"), std::nullopt,
                                   &vexmoor::table::GameTable::relayFault);
    relay.show();
    checkNamesUnique(&relay, "relay dialog");
}

void KeyboardTest::cellsAndCountersSayWhatTheyShow()
{
    Copy copy;
    QVERIFY(copy.link());
    auto name = [&](int n) { return accessibleText(copy.window->cell(n), QAccessible::Name); };
    QCOMPARE(name(1), QStringLiteral("Vak 1, linksboven: leeg"));
    // The player's line 1-5-9 against the partner's 2 and 3.
    const struct { int own; const char* partner; } moves[] = {{1, "2"}, {5, "3"}, {9, nullptr}};
    for (const auto& m : moves) {
        QTest::mouseClick(copy.window->cell(m.own), Qt::LeftButton);
        if (m.partner)
            copy.partnerMoves(m.partner);
    }
    QCOMPARE(name(5), QStringLiteral("Vak 5, midden: X, winnende rij"));
    QCOMPARE(name(3), QStringLiteral("Vak 3, rechtsboven: O"));
    QCOMPARE(name(4), QStringLiteral("Vak 4, linksmidden: leeg"));
    QLabel* won = copy.window->findChild<QLabel*>(QStringLiteral("wonCount"));
    QCOMPARE(accessibleText(won, QAccessible::Name), QStringLiteral("Gewonnen: 1"));

    // The partner's line after the symbols have swapped: he holds X now.
    copy.window->action(QStringLiteral("newGame"))->trigger();
    for (const char* cell : {"7", "8"}) {
        copy.partnerMoves(cell);
        QTest::mouseClick(copy.window->cell(cell[0] == '7' ? 1 : 2), Qt::LeftButton);
    }
    copy.partnerMoves("9");
    QCOMPARE(name(8), QStringLiteral("Vak 8, middenonder: X, winnende rij van de partner"));
    QCOMPARE(name(1), QStringLiteral("Vak 1, linksboven: O"));
    // The colours stay what a sighted player has always seen.
    QCOMPARE(copy.window->cell(8)->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// Told means: the description of the control with the focus (the real
// client's side, the change event, is the end-to-end test's). On a cell the
// news is followed by whose turn it is now, which stays when the news goes.
void KeyboardTest::partnersMoveAndResultAreToldWhereTheFocusIs()
{
    using vexmoor::game::Symbol;
    using vexmoor::table::Turn;
    using vexmoor::ui::turnDescription;
    Copy copy;
    QVERIFY(copy.link());
    auto told = [&](int n) { return accessibleText(copy.window->cell(n), QAccessible::Description); };
    auto after = [](vexmoor::ui::Caption news, Turn turn, Symbol symbol) {
        return vexmoor::ui::caption(news) + QLatin1Char(' ') + turnDescription(turn, symbol);
    };
    copy.window->cell(1)->setFocus();
    copy.key(Qt::Key_Return);
    QCOMPARE(copy.focusedCell(), 2);
    copy.partnerMoves("5");
    QCOMPARE(copy.focusedCell(), 2);
    QCOMPARE(told(2), QStringLiteral("De partner zet O in vak 5, midden. Je speelt X. Je bent aan zet."));

    copy.key(Qt::Key_Down);  // over 5 to 8: the old news goes with the focus
    QCOMPARE(told(2), QStringLiteral("Je speelt X. Je bent aan zet."));
    copy.key(Qt::Key_Return);
    copy.partnerMoves("3");
    copy.window->cell(2)->setFocus();
    copy.key(Qt::Key_Return);
    QCOMPARE(copy.received(), QByteArray("182"));
    QCOMPARE(copy.focusedCell(), 4);
    copy.partnerMoves("7");
    QCOMPARE(told(4), QStringLiteral("De partner zet O in vak 7, linksonder. Je hebt verloren. ")
                          + turnDescription(Turn::PartnersNewGame, Symbol::O));

    copy.partner.write("C\r\n");  // the winner starts the next game
    QTRY_COMPARE(told(4), after(vexmoor::ui::Caption::NewGameNews, Turn::PartnersMove, Symbol::O));
    copy.partner.disconnectFromHost();
    QTRY_COMPARE(told(4), after(vexmoor::ui::Caption::LinkLostNews, Turn::NobodysMove, Symbol::O));
    QCOMPARE(copy.focusedCell(), 4);
}

void KeyboardTest::menuLettersAreUniqueInEachMenu()
{
    Copy copy;
    QList<QMenu*> menus;
    QStringList bar;
    for (QAction* top : copy.window->menuBar()->actions()) {
        bar << QKeySequence::mnemonic(top->text()).toString();
        menus << top->menu();
    }
    for (int i = 0; i < menus.size(); ++i) {
        QStringList letters;
        for (QAction* item : menus[i]->actions()) {
            if (item->menu())
                menus << item->menu();
            const QString letter = QKeySequence::mnemonic(item->text()).toString();
            if (letter.isEmpty())
                continue;
            QVERIFY2(!letters.contains(letter), qPrintable(item->text() + QStringLiteral(" shares its letter")));
            letters << letter;
        }
    }
    QCOMPARE(bar.size(), 4);
    QCOMPARE(QSet<QString>(bar.begin(), bar.end()).size(), 4);
    QVERIFY(!bar.contains(QString()));
}

// Ctrl+N and Ctrl+Q, shown beside "Nieuw Spel" and "&Afsluiten", choose
// those items, also from a cell, and type nothing into it; Ctrl+N does
// nothing while "Nieuw Spel" may not be chosen.
void KeyboardTest::newGameAndExitHaveTheDesktopsKeys()
{
    Copy copy;
    QVERIFY(copy.link());
    QAction* newGame = copy.window->action(QStringLiteral("newGame"));
    QAction* exit = copy.window->action(QStringLiteral("exit"));
    QCOMPARE(newGame->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(newGame->text(), vexmoor::ui::caption(vexmoor::ui::Caption::NewGame));
    QCOMPARE(exit->text(), vexmoor::ui::caption(vexmoor::ui::Caption::Exit));
    auto press = [&](Qt::Key key) { QTest::keyClick(copy.focus(), key, Qt::ControlModifier); };

    copy.window->cell(1)->setFocus();
    copy.key(Qt::Key_Return);
    copy.partnerMoves("4");
    QVERIFY(!newGame->isEnabled());
    press(Qt::Key_N);  // on cell 2, mid-game
    QCOMPARE(copy.window->cell(2)->text(), QString());
    QCOMPARE(copy.window->cell(4)->text(), QStringLiteral(" O"));
    copy.key(Qt::Key_Return);
    copy.partnerMoves("5");
    copy.window->cell(3)->setFocus();
    copy.key(Qt::Key_Return);  // the line 1-2-3: "Nieuw Spel" is his
    QVERIFY(newGame->isEnabled());
    press(Qt::Key_N);
    QCOMPARE(copy.window->cell(1)->text(), QString());
    QByteArray sent;
    QTRY_VERIFY_WITH_TIMEOUT((sent += copy.partner.readAll()).contains('C'), 5000);
    QCOMPARE(sent.replace("\r\n", ""), QByteArray("123C"));

    QSignalSpy exits(exit, &QAction::triggered);
    QVERIFY(copy.focusedCell() != 0);
    press(Qt::Key_Q);
    QCOMPARE(exits.size(), 1);
    QVERIFY(!copy.window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(copy.partner.state(), QAbstractSocket::UnconnectedState, 5000);
}

VEXMOOR_TEST(tst_keyboard, KeyboardTest)
#include "tst_keyboard.moc"
