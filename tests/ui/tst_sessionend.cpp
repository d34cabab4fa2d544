// The session ending from outside: a signal is taken into the event loop
// and ends the program there, once, as "Afsluiten" does; with the address
// dialog open the dialog is given up first. The real program against a
// router is e2e_session_end's.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/SessionEnd.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <csignal>

using vexmoor::ui::MainWindow;
using vexmoor::ui::SessionEnd;

class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void aSignalEndsOnceFromTheEventLoop_data();
    void aSignalEndsOnceFromTheEventLoop();
    void aSignalIgnoredAtTheStartStaysIgnored();
    void theWindowEndsAsAfsluitenWithTheAddressDialogOpen();
};

void SessionEndTest::aSignalEndsOnceFromTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void SessionEndTest::aSignalEndsOnceFromTheEventLoop()
{
    QFETCH(int, signal);
    // As a desktop starts the program: a shell's background job, as this
    // test may be, finds SIGINT ignored.
    const auto old = std::signal(signal, SIG_DFL);
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    int ended = 0;
    {
        SessionEnd end([&] { ++ended; }, [] {});
        ::raise(signal);
        ::raise(signal);
        QCOMPARE(ended, 0);  // nothing in the handler itself
        QTRY_COMPARE(ended, 1);
        QTest::qWait(50);
        QCOMPARE(ended, 1);
    }
    struct sigaction after {};
    ::sigaction(signal, nullptr, &after);
    QVERIFY(after.sa_handler == before.sa_handler);
    std::signal(signal, old);
}

void SessionEndTest::aSignalIgnoredAtTheStartStaysIgnored()
{
    const auto old = std::signal(SIGHUP, SIG_IGN);
    int ended = 0;
    {
        SessionEnd end([&] { ++ended; }, [] {});
        ::raise(SIGHUP);
        QTest::qWait(50);
        QCOMPARE(ended, 0);
    }
    std::signal(SIGHUP, old);
}

void SessionEndTest::theWindowEndsAsAfsluitenWithTheAddressDialogOpen()
{
    QTemporaryDir dir;
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    MainWindow window(outbox, sounds, vexmoor::ui::test::privateConfig(dir));
    window.start();
    window.show();
    QVERIFY(window.table().gameLink().serverActive());
    SessionEnd end([&] { window.endSession(); }, [] {});
    bool dialogOpen = false;
    QTimer::singleShot(0, [&] {
        dialogOpen = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
        ::raise(SIGTERM);
    });
    window.onConnect();  // the dialog's own loop, left when the signal comes
    QVERIFY(dialogOpen);
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.table().gameLink().serverActive());
    QVERIFY(!QApplication::activeModalWidget());
}

VEXMOOR_TEST(tst_sessionend, SessionEndTest)
#include "tst_sessionend.moc"
