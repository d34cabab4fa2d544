#include <QTest>

#include "Pattern.h"
#include "chat/ChatLog.h"

using vexmoor::chat::ChatLog;

namespace {

// Chunks written as one string, split at '|'.
ChatLog logOf(const QByteArray& chunks)
{
    ChatLog log;
    for (const QByteArray& chunk : chunks.split('|'))
        log.addChunk(chunk);
    return log;
}

}  // namespace

class TestChatLog : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<QString>("text");
        QTest::newRow("one chunk") << QByteArray("hallo") << QString("hallo");
        QTest::newRow("each chunk a line") << QByteArray("ha|llo") << QString("ha\nllo");
        QTest::newRow("LF inside") << QByteArray("a\nb|c") << QString("a\nb\nc");
        QTest::newRow("CR LF and CR inside") << QByteArray("a\r\nb\rc") << QString("a\nb\nc");
        QTest::newRow("trailing break keeps its empty line") << QByteArray("a\n|b") << QString("a\n\nb");
        QTest::newRow("empty chunk is an empty line") << QByteArray("|b") << QString("\nb");
        QTest::newRow("8-bit bytes as Latin-1") << QByteArray("caf\xe9 \xff") << QString::fromUtf8("café ÿ");
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
    }
    void lines()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(QString, text);
        QCOMPARE(logOf(chunks).text(), text);
    }

    void clearStartsAFreshLog()
    {
        ChatLog log = logOf("old|lines");
        log.clear();
        QCOMPARE(log.text(), QString());
        log.addChunk("new");
        QCOMPARE(log.text(), QString("new"));
    }

    // A 100 MB flood in 64 KiB chunks: the log stops at the bound and holds
    // the newest text; quadratic copying would make this crawl.
    void floodKeepsOnlyTheNewestText()
    {
        constexpr qsizetype kChunk = 64 * 1024;
        constexpr qsizetype kTotal = 100 * 1000 * 1000;
        ChatLog log;
        qsizetype sent = 0;
        QByteArray last;
        while (sent < kTotal) {
            last = pattern(qMin(kChunk, kTotal - sent), sent);
            log.addChunk(last);
            sent += last.size();
            QVERIFY(log.size() <= ChatLog::kMaxChars);
        }
        const QString text = log.text();
        QCOMPARE(text.size(), ChatLog::kMaxChars);
        QCOMPARE(log.size(), ChatLog::kMaxChars);
        QVERIFY(text.endsWith(QString::fromLatin1("\n") + QString::fromLatin1(last)));
        // Strip the breaks between chunks: what is left is the stream's tail.
        const QByteArray joined = QString(text).remove(QLatin1Char('\n')).toLatin1();
        QCOMPARE(joined, pattern(joined.size(), kTotal - joined.size()));
    }

    void chunkLargerThanTheBound()
    {
        const QByteArray big = pattern(3 * ChatLog::kMaxChars + 5);
        ChatLog log = logOf("before");
        log.addChunk(big);
        QCOMPARE(log.text(), QString::fromLatin1(big.right(ChatLog::kMaxChars)));
    }
};

QTEST_APPLESS_MAIN(TestChatLog)
#include "tst_chatlog.moc"
