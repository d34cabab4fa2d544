// The chat panel alone, against plain sockets: what it sends, what it
// shows, and how it gets over a refused or reset connection.
#include "QtTestMain.h"
#include "ui/ChatPanel.h"
#include "ui/Texts.h"

#include "chat/ChatClient.h"
#include "chat/ChatEvents.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/socket.h>

#include <memory>

using vexmoor::chat::ChatClient;
using vexmoor::chat::ChatLog;
using vexmoor::ui::ChatPanel;
using vexmoor::ui::ChatText;
using vexmoor::ui::chatText;

namespace {

// A line of the log as it shows, marked with whose it is.
QString mine(const char* text) { return chatText(ChatText::OwnMark) + QString::fromUtf8(text); }
QString theirs(const char* text) { return chatText(ChatText::ReceivedMark) + QString::fromUtf8(text); }
QString transcript(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

const QString kHost = QStringLiteral("127.0.0.1");

// The side-chat listener's window and feedback hooks: the log goes to the
// panel, the rest is not looked at here.
struct Window : vexmoor::chat::ChatEvents, vexmoor::game::Feedback {
    ChatPanel* panel = nullptr;
    void setStatus(vexmoor::game::Status, const std::string&) override {}
    void showSocketError(vexmoor::connection::SocketError) override {}
    void chatLogChanged() override
    {
        if (panel)
            panel->logChanged();
    }
    void playLinkSound(vexmoor::game::LinkSound) override {}
    void playResultSound(vexmoor::game::ResultSound) override {}
    void askForAttention() override {}
};

// The panel in a window of its own, the log view at its usual place, sending to
// `port` on loopback.
struct Fixture {
    explicit Fixture(quint16 port) { build(port); }
    Fixture() = default;

    void build(quint16 port)
    {
        client = std::make_unique<ChatClient>(port);
        log.setMarks({chatText(ChatText::OwnMark), chatText(ChatText::ReceivedMark),
                      chatText(ChatText::UndeliveredMark)});
        window.resize(393 + ChatPanel::kWidth, ChatPanel::kHeight);
        auto* memo = new QPlainTextEdit(&window);
        memo->setObjectName(QStringLiteral("chatLog"));
        memo->setGeometry(400, 227, 338, 182);
        panel = new ChatPanel(*client, log, memo, 393, &window);
        panel->move(393, 0);
        hooks.panel = panel;
        window.show();
        panel->open(kHost);
    }

    // Key by key; QTest has keys for ASCII only, the rest comes as if
    // from an input method.
    void type(const QString& line)
    {
        for (QChar c : line) {
            if (c.unicode() < 0x80)
                QTest::keyClick(panel->inputLine(), c.toLatin1());
            else
                panel->inputLine()->insert(c);
        }
        QTest::keyClick(panel->inputLine(), Qt::Key_Return);
    }
    QString memoText() const { return panel->findChild<QPlainTextEdit*>()->toPlainText(); }
    // The chat listener of this side, on an ephemeral loopback port.
    quint16 listen()
    {
        server = std::make_unique<vexmoor::chat::ServerSocket>(0, log, hooks, hooks);
        server->setListenAddress(kHost);
        server->setClearsLogOnConnect(false);  // as the window does with its panel
        return server->setActive(true) ? server->serverPort() : 0;
    }

    QWidget window;
    ChatLog log;
    std::unique_ptr<ChatClient> client;
    Window hooks;
    ChatPanel* panel = nullptr;
    std::unique_ptr<vexmoor::chat::ServerSocket> server;
};

// The partner's listener: a plain server that reads what comes.
struct Listener {
    Listener(quint16 port = 0) { listening = server.listen(QHostAddress::LocalHost, port); }
    QTcpSocket* accept()
    {
        if (!server.waitForNewConnection(10000))
            return nullptr;
        peer = server.nextPendingConnection();
        return peer;
    }
    // Everything read until `expected` bytes have come, or a long while.
    QByteArray read(qsizetype expected)
    {
        // Short of `expected`, the caller's comparison shows what came.
        static_cast<void>(QTest::qWaitFor([&] {
            received += peer->readAll();
            return received.size() >= expected;
        }, 10000));
        QTest::qWait(50);  // anything beyond would show now
        received += peer->readAll();
        return std::exchange(received, {});
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray received;
    bool listening = false;
};

// A port on which nothing listens.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

class ChatPanelTest : public QObject {
    Q_OBJECT
private slots:
    void typedLinesArriveExactlyAndShowAsOwn();
    void refusalIsExplainedAndTheLineKept();
    void resetIsShownAndTheNextLineReconnects();
    void linesNotDeliveredAreMarkedInTheLog();
    void bothSidesOfAConversationAreMarked();
    void hostileTextIsShownInertAndTheWindowKeepsRunning();
};

void ChatPanelTest::typedLinesArriveExactlyAndShowAsOwn()
{
    Listener partner;
    QVERIFY(partner.listening);
    Fixture f(partner.server.serverPort());
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QCOMPARE(QApplication::focusWidget(), f.panel->inputLine());
    QCOMPARE(f.panel->addressField()->text(), kHost);

    f.type(QStringLiteral("hallo daar"));
    QVERIFY(partner.accept());
    f.type(QString::fromUtf8("café €"));
    f.type(QString());  // an empty line sends nothing
    QCOMPARE(partner.read(23), QByteArray("hallo daar\r\ncaf\xc3\xa9 \xe2\x82\xac\r\n"));
    QCOMPARE(f.panel->inputLine()->text(), QString());
    QCOMPARE(f.panel->statusText(), chatText(ChatText::Connected).arg(QStringLiteral("127.0.0.1")));
    QTRY_COMPARE(f.memoText(), transcript({mine("hallo daar"), mine("café €")}));
    // One connection carries every line.
    QVERIFY(!partner.server.hasPendingConnections());
}

void ChatPanelTest::refusalIsExplainedAndTheLineKept()
{
    const quint16 port = freePort();
    Fixture f(port);
    f.type(QStringLiteral("eerste"));
    QTRY_VERIFY(f.panel->statusText().startsWith(chatText(ChatText::CannotConnect).arg(QStringLiteral("127.0.0.1"), QString())));
    const QString status = f.panel->statusText();
    // The system's words end one sentence, the hint is the next.
    QVERIFY2(status.contains(QStringLiteral("refused. ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("\"Verbinding verbreken\"")), qPrintable(status));
    QCOMPARE(f.panel->inputLine()->text(), QStringLiteral("eerste"));
    QCOMPARE(f.memoText(), QString());

    // The partner opens his chat: Enter again gets the line through.
    Listener partner(port);
    QVERIFY(partner.listening);
    QTest::keyClick(f.panel->inputLine(), Qt::Key_Return);
    QVERIFY(partner.accept());
    QCOMPARE(partner.read(8), QByteArray("eerste\r\n"));
    QTRY_COMPARE(f.panel->statusText(), chatText(ChatText::Connected).arg(QStringLiteral("127.0.0.1")));
    QTRY_COMPARE(f.memoText(), transcript({mine("eerste")}));
}

// The client tells which lines of a connection it gave up the partner
// never acknowledged (chat_tst_chatclient drops every packet for it): the
// log shows them as not delivered where they stand.
void ChatPanelTest::linesNotDeliveredAreMarkedInTheLog()
{
    Listener partner;
    Fixture f(partner.server.serverPort());
    f.type(QStringLiteral("een"));
    f.type(QStringLiteral("hoor je me"));
    QVERIFY(partner.accept());
    QCOMPARE(partner.read(17), QByteArray("een\r\nhoor je me\r\n"));
    emit f.client->notDelivered({QStringLiteral("hoor je me")});
    QTRY_COMPARE(f.memoText(), transcript({mine("een"), chatText(ChatText::UndeliveredMark) + QStringLiteral("hoor je me")}));
}

void ChatPanelTest::resetIsShownAndTheNextLineReconnects()
{
    Listener partner;
    Fixture f(partner.server.serverPort());
    f.type(QStringLiteral("een"));
    QVERIFY(partner.accept());
    QCOMPARE(partner.read(5), QByteArray("een\r\n"));

    // The partner's copy goes away hard: a reset, not a close.
    const linger hard{1, 0};
    QVERIFY(::setsockopt(int(partner.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard) == 0);
    partner.peer->abort();
    QTRY_COMPARE(f.panel->statusText(),
                 QStringLiteral("Verbinding met 127.0.0.1 verbroken. De volgende regel verbindt opnieuw."));

    f.type(QStringLiteral("twee"));
    QVERIFY(partner.accept());
    QCOMPARE(partner.read(6), QByteArray("twee\r\n"));
    QTRY_COMPARE(f.panel->statusText(), chatText(ChatText::Connected).arg(QStringLiteral("127.0.0.1")));
    QTRY_COMPARE(f.memoText(), transcript({mine("een"), mine("twee")}));
}

// Two panels, each with its listener, talk to each other through the log.
void ChatPanelTest::bothSidesOfAConversationAreMarked()
{
    Fixture a, b;
    const quint16 aPort = a.listen(), bPort = b.listen();
    QVERIFY(aPort && bPort);
    a.build(bPort);
    b.build(aPort);

    a.type(QStringLiteral("hallo"));
    QTRY_COMPARE(b.memoText(), transcript({theirs("hallo")}));
    b.type(QStringLiteral("hoi"));
    QTRY_COMPARE(b.memoText(), transcript({theirs("hallo"), mine("hoi")}));
    QTRY_COMPARE(a.memoText(), transcript({mine("hallo"), theirs("hoi")}));
}

// Markup, terminal escapes, a bidi override, broken UTF-8 and a megabyte
// without a line break: all shown as text that does nothing, in lines the
// view lays out quickly, while the window's other events keep running.
void ChatPanelTest::hostileTextIsShownInertAndTheWindowKeepsRunning()
{
    Fixture f(0);
    const quint16 port = f.listen();
    QVERIFY(port);
    QTcpSocket attacker;
    attacker.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(attacker.waitForConnected(5000));
    attacker.write("<b>vet</b><script>x()</script>\n\x1b[2J\x1b]0;titel\x07\n"
                   "abc\xe2\x80\xae" "fed\n\xff\xfe\xc3(");
    QTRY_VERIFY(f.memoText().endsWith(QLatin1Char('(')));
    QCOMPARE(f.memoText(), transcript({theirs("<b>vet</b><script>x()</script>"), theirs("␛[2J␛]0;titel␇"),
                                         theirs("abc<U+202E>fed"), theirs("\uFFFD\uFFFD\uFFFD(")}));

    // A megabyte without a line break. Once it has started to arrive, a
    // call posted to the window runs before its end has been taken in.
    attacker.write(QByteArray(ChatLog::kMaxChars, 'y') + "EINDE");
    QTRY_VERIFY(f.log.text().contains(u'y'));
    qsizetype takenInWhenPostedRan = -1;
    QMetaObject::invokeMethod(&f.window, [&] { takenInWhenPostedRan = f.log.text().count(u'y'); },
                              Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(f.memoText().endsWith(QStringLiteral("EINDE")), 60000);
    QVERIFY2(takenInWhenPostedRan >= 0 && takenInWhenPostedRan < ChatLog::kMaxChars,
             qPrintable(QString::number(takenInWhenPostedRan)));

    // Shown in short lines, each marked, nothing but text.
    const QString shown = f.memoText();
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
        QVERIFY2(line.startsWith(theirs("")), qPrintable(line.left(80)));
        QVERIFY(line.size() <= theirs("").size() + ChatLog::kMaxLineChars);
        for (QChar c : line)
            QVERIFY(c >= u' ' && c != u'\x7f');
    }
    QVERIFY(f.log.size() <= ChatLog::kMaxChars);
}

VEXMOOR_TEST(tst_chatpanel, ChatPanelTest)
#include "tst_chatpanel.moc"
