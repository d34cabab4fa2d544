#include <QTest>

#include "QtTestMain.h"
#include "chat/Utf8Stream.h"

using vexmoor::chat::Utf8Stream;

class TestUtf8Stream : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("reads");  // split at '|'
        QTest::addColumn<QString>("text");
        QTest::newRow("two bytes split") << QByteArray("h\xc3|\xa9!") << QStringLiteral("h\u00e9!");
        QTest::newRow("four bytes, byte by byte")
            << QByteArray("\xf0|\x9f|\x98|\x80|x") << QStringLiteral("\U0001F600x");
        QTest::newRow("three bytes, two reads") << QByteArray("\xe2\x82|\xac") << QStringLiteral("\u20ac");
        // A character that never ends must not take the next one with it,
        // least of all a line break; each of its bytes shows as U+FFFD.
        QTest::newRow("broken before LF") << QByteArray("a\xc3|\nb") << QStringLiteral("a\ufffd\nb");
        QTest::newRow("broken before CR LF") << QByteArray("\xe2\x82|\r\n") << QStringLiteral("\ufffd\ufffd\r\n");
        QTest::newRow("broken before ASCII") << QByteArray("\xf0\x9f|!") << QStringLiteral("\ufffd\ufffd!");
        QTest::newRow("stray continuations") << QByteArray("\x80\x80|\x80x") << QStringLiteral("\ufffd\ufffd\ufffdx");
        // Only the stream's own start drops a byte order mark.
        QTest::newRow("mark at the start") << QByteArray("\xef\xbb|\xbf" "a|b") << QStringLiteral("ab");
        QTest::newRow("mark starting a read") << QByteArray("a|\xef\xbb\xbf" "b") << QStringLiteral("a\ufeffb");
        QTest::newRow("invalid lead") << QByteArray("\xff|x") << QStringLiteral("\ufffdx");
    }
    void reads()
    {
        QFETCH(QByteArray, reads);
        QFETCH(QString, text);
        Utf8Stream stream;
        QString decoded;
        for (const QByteArray& read : reads.split('|'))
            decoded += stream.decode(read);
        QCOMPARE(decoded, text);
        // As if it had come in one read.
        QCOMPARE(decoded, QString::fromUtf8(reads.replace('|', QByteArray())));
    }
};

VEXMOOR_TEST_APPLESS(tst_utf8stream, TestUtf8Stream)
#include "tst_utf8stream.moc"
