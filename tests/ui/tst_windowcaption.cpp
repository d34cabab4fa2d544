#include "QtTestMain.h"
#include "ui/Texts.h"
#include "ui/WindowCaption.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

using vexmoor::ui::WindowCaption;

// The caption bar the window draws itself on native Wayland, tried on any
// platform: it is made for the window by hand here.
class TestWindowCaption : public QObject {
    Q_OBJECT

private slots:
    void keepsTheContentBelowItAndTheWindowsWidth();
    void closesTheWindow_data();
    void closesTheWindow();
};

namespace {

// A window like the program's: a menu bar over a fixed client area.
struct Window : QMainWindow {
    explicit Window(bool captioned)
    {
        setWindowTitle(QStringLiteral("Vexmoor"));
        if (captioned)
            caption = new WindowCaption(this);
        menuBar()->addMenu(QStringLiteral("&Bestand"));
        auto* client = new QWidget(this);
        client->setFixedSize(393, 434);
        setCentralWidget(client);
        adjustSize();
        setFixedSize(size());
    }
    WindowCaption* caption = nullptr;
};

}  // namespace

void TestWindowCaption::keepsTheContentBelowItAndTheWindowsWidth()
{
    Window plain(false);
    Window window(true);
    for (QWidget* shown : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&window)}) {
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    // The same menu bar and client area, the bar's height lower.
    QCOMPARE(window.size(), plain.size() + QSize(0, WindowCaption::kHeight));
    QCOMPARE(window.menuBar()->geometry(), plain.menuBar()->geometry().translated(0, WindowCaption::kHeight));
    QCOMPARE(window.centralWidget()->geometry(),
             plain.centralWidget()->geometry().translated(0, WindowCaption::kHeight));
    QCOMPARE(window.caption->geometry(), QRect(0, 0, 393, WindowCaption::kHeight));

    // Widened for the chat panel and back: the close box stays at the right end.
    for (int width : {393 + 353, 393}) {
        window.setFixedSize(width, window.height());
        QCOMPARE(window.caption->width(), width);
        auto* closeBox = window.caption->findChild<QToolButton*>(QStringLiteral("closeBox"));
        QVERIFY(closeBox->geometry().right() < width && closeBox->geometry().right() > width - 10);
    }
}

void TestWindowCaption::closesTheWindow_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("close box") << false;
    QTest::newRow("window menu") << true;
}

void TestWindowCaption::closesTheWindow()
{
    QFETCH(bool, byMenu);
    Window window(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (byMenu) {
        const QList<QAction*> items = window.caption->findChild<QMenu*>()->actions();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.front()->text(), vexmoor::ui::caption(vexmoor::ui::Caption::CloseWindow));
        items.front()->trigger();
    } else {
        QTest::mouseClick(window.caption->findChild<QToolButton*>(QStringLiteral("closeBox")), Qt::LeftButton);
    }
    QVERIFY(!window.isVisible());
}

VEXMOOR_TEST(tst_windowcaption, TestWindowCaption)
#include "tst_windowcaption.moc"
