// Whose turn it is, in the window: the faint preview of the player's own
// mark on a free cell under the pointer or the focus, on his turn only and
// never as the cell's text; the board's tooltip while he waits; and what a
// screen reader hears of the turn on every cell.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/Texts.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"
#include "ui/CellEdit.h"
#include "ui/MainWindow.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using vexmoor::game::Symbol;
using vexmoor::table::Turn;
using vexmoor::ui::Caption;
using vexmoor::ui::CellEdit;
using vexmoor::ui::MainWindow;
using vexmoor::ui::caption;
using vexmoor::ui::turnDescription;
using vexmoor::ui::waitingTip;

namespace {

constexpr int kGuardMs = 20000;

// One window, active, and a plain socket on its game port for the partner
// once `link` has made one.
struct Copy {
    Copy()
    {
        window = std::make_unique<MainWindow>(outbox, sounds, vexmoor::ui::test::privateConfig(dir));
        window->start();
        window->show();
        window->activateWindow();
        // The pointer starts over the counters, off the board.
        QTest::mouseMove(window.get(), QPoint(200, window->centralWidget()->y() + 12));
    }
    bool link()
    {
        partner.connectToHost(QHostAddress::LocalHost, window->table().gameLink().listenPort());
        return QTest::qWaitForWindowActive(window.get()) && partner.waitForConnected(kGuardMs)
               && QTest::qWaitFor([&] { return window->table().linked(); }, kGuardMs);
    }
    CellEdit* cell(int n) const { return window->cell(n); }
    void choose(const char* item) { window->action(QString::fromLatin1(item))->trigger(); }
    void partnerMoves(int n)
    {
        partner.write(QByteArray::number(n) + "\r\n");
        QVERIFY(QTest::qWaitFor([&] { return !cell(n)->isEnabled(); }, kGuardMs));
    }
    // The cells showing a preview, as a string of their numbers.
    QString previews() const
    {
        QString shown;
        for (int n = 1; n <= 9; ++n)
            if (!cell(n)->previewShown().isEmpty())
                shown += QString::number(n);
        return shown;
    }

    QTemporaryDir dir;
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
    QTcpSocket partner;
};

QString description(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Description) : QString();
}

// The darkest grey of a cell as drawn, 0 black to 255 white.
int darkest(CellEdit* cell)
{
    const QImage image = cell->grab().toImage();
    int low = 255;
    for (int y = 8; y < image.height() - 8; ++y)
        for (int x = 8; x < image.width() - 8; ++x)
            low = std::min(low, qGray(image.pixel(x, y)));
    return low;
}

}  // namespace

class TurnTest : public QObject {
    Q_OBJECT
private slots:
    void ownMarkPreviewedOnHisTurnOnly();
    void previewIsFaintAndNeverTheText();
    void boardSaysWhatHeWaitsFor();
};

void TurnTest::ownMarkPreviewedOnHisTurnOnly()
{
    Copy copy;
    QVERIFY(copy.link());
    copy.cell(1)->setFocus();
    QCOMPARE(copy.previews(), QStringLiteral("1"));
    QCOMPARE(copy.cell(1)->previewShown(), QStringLiteral(" X"));
    QTest::mouseMove(copy.cell(6));
    QCOMPARE(copy.previews(), QStringLiteral("16"));

    // His move; the focus goes on to the next free cell, 7, and he waits.
    QTest::mouseClick(copy.cell(6), Qt::LeftButton);
    QCOMPARE(copy.previews(), QString());
    copy.partnerMoves(5);
    QCOMPARE(copy.previews(), QStringLiteral("7"));  // the pointer is on a taken cell
    QTest::mouseMove(copy.cell(9));
    QCOMPARE(copy.previews(), QStringLiteral("79"));

    copy.choose("chooseO");  // waiting again
    QCOMPARE(copy.previews(), QString());
    copy.choose("chooseX");
    QCOMPARE(copy.previews(), QStringLiteral("79"));
    QTest::mouseMove(copy.cell(2));
    QCOMPARE(copy.previews(), QStringLiteral("27"));
    QCOMPARE(copy.cell(2)->previewShown(), QStringLiteral(" X"));
}

// Drawn lighter than a mark, and never the cell's text: nothing is typed,
// nothing goes to the partner.
void TurnTest::previewIsFaintAndNeverTheText()
{
    Copy copy;
    QVERIFY(copy.link());
    copy.cell(9)->setFocus();  // its text cursor stays out of the pictures
    const int empty = darkest(copy.cell(2));
    QTest::mouseMove(copy.cell(2));
    QCOMPARE(copy.previews(), QStringLiteral("29"));
    const int preview = darkest(copy.cell(2));
    QTest::mouseClick(copy.cell(1), Qt::LeftButton);
    const int mark = darkest(copy.cell(1));
    QVERIFY2(mark < preview && preview < empty && preview - mark > 60,
             qPrintable(QStringLiteral("mark %1, preview %2, empty %3").arg(mark).arg(preview).arg(empty)));

    for (int n = 2; n <= 9; ++n)
        QCOMPARE(copy.cell(n)->text(), QString());
    QCOMPARE(copy.window->table().match().board().markedCount(), 1);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += copy.partner.readAll()).contains("\r\n"), kGuardMs);
    QCOMPARE(received, QByteArray("1\r\n"));
}

// Each cell's description says his mark and whose turn it is; the tooltip
// says for what he waits, and how to go on where that is his to do.
void TurnTest::boardSaysWhatHeWaitsFor()
{
    Copy copy;
    // Cell 7 has the focus: there the turn follows any news of the same
    // event, or comes a turn of the event loop later.
    copy.cell(7)->setFocus();
    auto shows = [&](Turn turn, Symbol symbol) {
        QCOMPARE(copy.cell(3)->toolTip(), waitingTip(turn));
        QCOMPARE(description(copy.cell(3)), turnDescription(turn, symbol));
        QCOMPARE(copy.cell(7)->toolTip(), waitingTip(turn));
        QTRY_VERIFY_WITH_TIMEOUT(description(copy.cell(7)).endsWith(turnDescription(turn, symbol)), kGuardMs);
    };
    shows(Turn::Yours, Symbol::X);
    QCOMPARE(description(copy.cell(3)), QStringLiteral("Je speelt X. Je bent aan zet."));
    QCOMPARE(copy.cell(3)->toolTip(), QString());
    copy.choose("chooseO");
    shows(Turn::NobodysMove, Symbol::O);
    // The way out names the menu and item as they read.
    const QString x = caption(Caption::GameMenu).remove(QLatin1Char('&')) + QStringLiteral(" > ")
                      + caption(Caption::ChooseX);
    QVERIFY(copy.cell(3)->toolTip().contains(x));

    QVERIFY(copy.link());
    shows(Turn::PartnersMove, Symbol::O);  // a partner who may hold O too
    QVERIFY(copy.cell(3)->toolTip().contains(x));
    copy.choose("chooseX");
    shows(Turn::Yours, Symbol::X);
    QTest::mouseClick(copy.cell(1), Qt::LeftButton);
    copy.partnerMoves(4);
    QTest::mouseClick(copy.cell(2), Qt::LeftButton);
    copy.partnerMoves(5);
    QTest::mouseClick(copy.cell(3), Qt::LeftButton);  // he wins, and holds O now
    shows(Turn::YourNewGame, Symbol::O);
    QVERIFY(copy.cell(9)->toolTip().contains(caption(Caption::NewGame)));
    copy.partner.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!copy.window->table().linked(), kGuardMs);
    shows(Turn::YourNewGame, Symbol::O);
}

VEXMOOR_TEST(tst_turn, TurnTest)
#include "tst_turn.moc"
