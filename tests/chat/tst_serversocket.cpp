#include <memory>

#include <sys/socket.h>

#include <QTcpSocket>
#include <QTest>

#include "QtTestMain.h"
#include "ChatFakes.h"
#include "Pattern.h"
#include "chat/ServerSocket.h"
#include "connection/Stream.h"

using vexmoor::chat::ChatLog;
using vexmoor::chat::ServerSocket;
using Sounds = std::vector<std::string>;

namespace {

// An upper limit for a wait, not a delay: the polling checks go on as soon as their condition
// holds.
constexpr int kWaitMs = 5000;

// A listener on an ephemeral loopback port with fakes behind it.
struct Listener {
    explicit Listener(const QString& address = QStringLiteral("127.0.0.1")) : address(address)
    {
        server.setListenAddress(address);
        // Kept rather than checked here, so that a test can skip an address the machine lacks,
        // such as ::1.
        active = server.setActive(true);
    }
    // Waiting for the connection does not run the event loop, so on return the server may not have
    // handled the client yet; callers poll for that. A failed connect is not reported here and
    // shows up as a timeout in the caller.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress(address), server.serverPort());
        client->waitForConnected(kWaitMs);
        return client;
    }

    QString address;
    ChatLog log;
    FakeChatEvents events;
    vexmoor::test::FeedbackRecorder feedback;
    // Declared after the log and the fakes it is given: members are destroyed in reverse order, so
    // these outlive the server. Port 0 lets the system choose a free port, which serverPort() then
    // reports.
    ServerSocket server{0, log, events, feedback};
    bool active = false;
};

}  // namespace

class TestServerSocket : public QObject {
    Q_OBJECT
private slots:
    void inactiveUntilSwitchedOn()
    {
        ChatLog log;
        FakeChatEvents events;
        vexmoor::test::FeedbackRecorder feedback;
        ServerSocket server(0, log, events, feedback);
        QVERIFY(!server.isActive());
        QCOMPARE(server.serverPort(), quint16(0));
    }

    void portInUseFailsToActivate()
    {
        Listener first;
        QVERIFY(first.active);
        ChatLog log;
        FakeChatEvents events;
        vexmoor::test::FeedbackRecorder feedback;
        // Asks for the number the system has just given the first listener, so the port is sure to
        // be taken.
        ServerSocket second(first.server.serverPort(), log, events, feedback);
        second.setListenAddress(QStringLiteral("127.0.0.1"));
        QVERIFY(!second.setActive(true));
        QVERIFY(!second.isActive());
    }

    void connectReadDisconnect_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << "127.0.0.1";
        QTest::newRow("IPv6") << "::1";
    }
    void connectReadDisconnect()
    {
        QFETCH(QString, address);
        Listener l(address);
        // Just the IPv6 row may be skipped; an IPv4 listener that fails to start fails the test.
        if (!l.active && address == "::1")
            QSKIP("no IPv6 loopback here");
        QVERIFY(l.active);
        // Gives the connect something to clear, so that the empty log below proves the clearing.
        l.log.addChunk("from an earlier client");

        auto client = l.connectClient();
        QTRY_COMPARE_WITH_TIMEOUT(l.events.status(), "ConnectedTo " + address, kWaitMs);
        QCOMPARE(l.log.text(), QString());
        QCOMPARE(l.feedback.sounds(), Sounds{"connect"});
        QCOMPARE(l.feedback.flashes(), 0);

        client->write("hallo");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("hallo"), kWaitMs);
        QCOMPARE(l.feedback.sounds(), (Sounds{"connect", "message"}));
        QCOMPARE(l.feedback.flashes(), 1);
        QVERIFY(l.events.logChanges >= 2);

        client->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(l.events.status(), QString("Listening"), kWaitMs);
        QCOMPARE(l.feedback.sounds(), (Sounds{"connect", "message", "disconnect"}));
        // A leave keeps the text; it is the next connect that empties the log.
        QCOMPARE(l.log.text(), QString("hallo"));
        QVERIFY(l.events.errors.isEmpty());
    }

    void textInPieces()
    {
        Listener l;
        auto client = l.connectClient();
        client->write("Hel");
        // Waiting here keeps the two writes from arriving as one chunk. The second holds a line
        // break, so two chunks make three lines but still give two sounds and two flashes.
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("Hel"), kWaitMs);
        client->write("lo\r\nwereld");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("Hel\nlo\nwereld"), kWaitMs);
        QCOMPARE(l.feedback.count("message"), 2);
        QCOMPARE(l.feedback.flashes(), 2);
    }

    // Each connect empties the log; a leave says "Luisteren..." even while
    // another client stays, and that client still gets through.
    void twoClientsAtOnce()
    {
        Listener l;
        auto first = l.connectClient();
        first->write("een");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("een"), kWaitMs);

        auto second = l.connectClient();
        // Both clients have the same address and so the same status text; the second connect sound
        // is what tells them apart.
        QTRY_COMPARE_WITH_TIMEOUT(l.feedback.count("connect"), 2, kWaitMs);
        QCOMPARE(l.log.text(), QString());
        QCOMPARE(l.events.statuses, QStringList(2, "ConnectedTo 127.0.0.1"));

        first->write("twee");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("twee"), kWaitMs);
        first->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(l.events.status(), QString("Listening"), kWaitMs);

        second->write("drie");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("twee\ndrie"), kWaitMs);
        QCOMPARE(l.feedback.count("disconnect"), 1);
    }

    void deactivationDropsClientsSilently()
    {
        Listener l;
        auto first = l.connectClient();
        auto second = l.connectClient();
        QTRY_COMPARE_WITH_TIMEOUT(l.feedback.count("connect"), 2, kWaitMs);
        // Read while the server is active, since an inactive one may report port 0.
        const quint16 port = l.server.serverPort();

        QVERIFY(l.server.setActive(false));
        QVERIFY(!l.server.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTest::qWait(50);  // room for a wrongly queued disconnect handler
        QCOMPARE(l.feedback.count("disconnect"), 0);
        // Still the two ConnectedTo entries: switching off adds no Listening status.
        QCOMPARE(l.events.statuses.size(), 2);
        QVERIFY(l.events.errors.isEmpty());

        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!late.waitForConnected(kWaitMs));

        QVERIFY(l.server.setActive(true));
        // The port is read anew in connectClient(), as switching on again with port 0 may bring a
        // different number.
        auto again = l.connectClient();
        QTRY_COMPARE_WITH_TIMEOUT(l.feedback.count("connect"), 3, kWaitMs);
    }

    // A client killed hard resets the connection: an ordinary leave.
    void resetIsAnOrdinaryLeave()
    {
        Listener l;
        auto client = l.connectClient();
        QTRY_COMPARE_WITH_TIMEOUT(l.feedback.count("connect"), 1, kWaitMs);
        // Linger switched on with a timeout of 0 makes the close send a reset instead of an
        // orderly end.
        const linger hard{1, 0};
        QCOMPARE(::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                              &hard, sizeof hard), 0);
        client->abort();
        QTRY_COMPARE_WITH_TIMEOUT(l.events.status(), QString("Listening"), kWaitMs);
        QCOMPARE(l.feedback.count("disconnect"), 1);
        QVERIFY(l.events.errors.isEmpty());
    }

    // Any other client error is shown with its number and ends that client
    // without the disconnect handler; the listener carries on.
    void clientErrorIsShownAndDropped()
    {
        Listener l;
        auto client = l.connectClient();
        using StreamSocket = vexmoor::connection::Stream;
        // Accepted streams are children of the server, which lets the test reach the server's end
        // of the connection.
        QTRY_COMPARE_WITH_TIMEOUT(l.server.findChildren<StreamSocket*>().size(), 1, kWaitMs);
        StreamSocket* accepted = l.server.findChildren<StreamSocket*>().first();

        // Emitted by hand in place of a real network failure. The handler runs before emit
        // returns, so the next check needs no polling.
        emit accepted->errorOccurred(vexmoor::connection::SocketError::Network, QStringLiteral("Network is down"));
        QCOMPARE(l.events.errors, QList{vexmoor::connection::SocketError::Network});
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(l.feedback.count("disconnect"), 0);

        auto next = l.connectClient();
        next->write("nog");
        QTRY_COMPARE_WITH_TIMEOUT(l.log.text(), QString("nog"), kWaitMs);
    }

    // Many times the bound through the socket: the log stays at the bound
    // and ends with the newest text.
    void floodStaysBounded()
    {
        constexpr qsizetype kTotal = 8 * ChatLog::kMaxChars;
        Listener l;
        auto client = l.connectClient();
        // The pattern repeats, so its tail alone shows up long before the
        // flood is over; the end is a mark that nowhere else appears.
        const QByteArray sent = pattern(kTotal) + "END";
        // Mostly queues the bytes; they go out while the polling below runs the event loop for
        // both ends.
        client->write(sent);
        const QByteArray tail = sent.right(4096);
        // Line breaks are removed first because the log adds them between chunks and within long
        // lines, at places that depend on how the bytes arrive.
        QTRY_VERIFY_WITH_TIMEOUT(
            QString(l.log.text()).remove(QLatin1Char('\n')).toLatin1().endsWith(tail), 60000);
        QVERIFY(l.log.size() <= ChatLog::kMaxChars);
        // Old lines are dropped whole, so the log may fall short of the bound by one longest line
        // and its break.
        QVERIFY(l.log.size() > ChatLog::kMaxChars - ChatLog::kMaxLineChars - 1);
        QVERIFY(sent.endsWith(QString(l.log.text()).remove(QLatin1Char('\n')).toLatin1()));
        QVERIFY(l.events.errors.isEmpty());
    }
};

VEXMOOR_TEST_GUILESS(tst_serversocket, TestServerSocket)
#include "tst_serversocket.moc"
