// The words of the link's and the side chat's problems, byte for byte as
// users have always read them.

#include "ui/Texts.h"

#include <QtTest>

using vexmoor::chat::SocketError;
using vexmoor::link::Problem;

class TextsTest : public QObject {
    Q_OBJECT
private slots:
    void problemText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, Problem::Kind kind, const char* reason, int port, const QString& shown) {
            QTest::newRow(name) << int(kind) << QString::fromUtf8(reason) << port << shown;
        };
        row("cannot connect", Problem::Kind::CannotConnect, "Connection refused", 0,
            ">>>kon niet verbinden: Connection refused");
        row("cannot connect, no name", Problem::Kind::CannotConnect, "Name or service not known", 1200,
            ">>>kon niet verbinden: Name or service not known");
        row("cannot listen", Problem::Kind::CannotListen, "Address already in use", 1200,
            "Kan niet luisteren op poort 1200: Address already in use");
        row("cannot listen, port 0", Problem::Kind::CannotListen, "Too many open files", 0,
            "Kan niet luisteren op poort 0: Too many open files");
        row("hosting error", Problem::Kind::HostingError, "Max line length exceeded.", 0,
            "500 Max line length exceeded.");
        row("hosting error on one line", Problem::Kind::HostingError,
            "Socket Error # 10054\r\nConnection reset by peer.", 0,
            "500 Socket Error # 10054 Connection reset by peer.");
        row("only CR LF pairs become spaces", Problem::Kind::HostingError, "a\r\n\r\nb\rc\nd", 0,
            "500 a  b\rc\nd");
        row("reason that looks like a placeholder", Problem::Kind::CannotListen, "%1 %2", 7,
            "Kan niet luisteren op poort 7: %1 %2");
    }
    void problemText()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QFETCH(int, port);
        QFETCH(QString, shown);
        const Problem problem{Problem::Kind(kind), reason.toStdString(), static_cast<std::uint16_t>(port)};
        QCOMPARE(vexmoor::ui::problemText(problem), shown);
    }

    void socketErrorText()
    {
        QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Network), QStringLiteral("Asynchronous socket error 7"));
        QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Unknown), QStringLiteral("Asynchronous socket error -1"));
        QCOMPARE(vexmoor::ui::socketErrorText(SocketError::ConnectionRefused),
                 QStringLiteral("Asynchronous socket error 0"));
    }
};

QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
