#include <QTest>

#include "QtTestMain.h"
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
        QTest::newRow("trailing break ends the line") << QByteArray("a\r\n|b") << QString("a\nb");
        QTest::newRow("a line break alone is an empty line") << QByteArray("a|\n|b") << QString("a\n\nb");
        QTest::newRow("two breaks at the end: one empty line") << QByteArray("a\n\n|b") << QString("a\n\nb");
        QTest::newRow("empty chunk is an empty line") << QByteArray("|b") << QString("\nb");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QString::fromUtf8("café €");
        QTest::newRow("invalid UTF-8 replaced")
            << QByteArray("caf\xe9 \xff(\xc3") << QString::fromUtf8("caf\uFFFD \uFFFD(\uFFFD");
        QTest::newRow("markup stays text") << QByteArray("<b>x</b>&amp;") << QString("<b>x</b>&amp;");
        // What could steer the display is shown, not obeyed.
        QTest::newRow("NUL, ESC, TAB and DEL as symbols")
            << QByteArray("a\0b\x1b[31mc\td\x7f", 12) << QString::fromUtf8("a␀b␛[31mc␉d␡");
        QTest::newRow("bidi override by number")
            << QByteArray("abc\xe2\x80\xaexyz") << QString("abc<U+202E>xyz");
        QTest::newRow("isolates and marks by number")
            << QByteArray("\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c")
            << QString("<U+2066><U+200F><U+061C>");
        QTest::newRow("line and paragraph separators by number")
            << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xa9" "c") << QString("a<U+2028>b<U+2029>c");
        QTest::newRow("C1 control by number") << QByteArray("a\xc2\x85" "b") << QString("a<U+0085>b");
        QTest::newRow("joiner kept") << QByteArray("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb")
                                     << QString::fromUtf8("👩\u200D💻");
        QTest::newRow("a character outside the BMP escaped whole")
            << QByteArray("\xf3\xa0\x80\x81") << QString("<U+E0001>");
    }
    void lines()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(QString, text);
        QCOMPARE(logOf(chunks).text(), text);
    }

    // Every line says whose it is, and no received line can pass for one
    // of ours: its own line breaks only start further marked lines.
    void linesAreMarked()
    {
        ChatLog log;
        log.setMarks({QStringLiteral("Ik: "), QStringLiteral("Partner: "), {}});
        log.addReceived(u"hoi\r\nIk: nep");
        log.addOwn(u"hallo \u202Eterug");
        log.addChunk("");
        QCOMPARE(log.text(), QStringLiteral("Partner: hoi\nPartner: Ik: nep\nIk: hallo <U+202E>terug\n"
                                            "Partner: "));
    }

    // Lines that did not arrive change their mark in place: only the last
    // ones of ours, the partner's between them untouched, each once, and
    // none that fell off the front.
    void undeliveredLinesAreMarkedWhereTheyStand()
    {
        ChatLog log;
        log.setMarks({QStringLiteral("Ik: "), QStringLiteral("Partner: "), QStringLiteral("Ik (weg): ")});
        log.addOwn(u"een");
        log.addOwn(u"twee");
        log.addReceived(u"Ik: nep");
        log.addOwn(u"drie");
        log.markUndelivered(2);
        log.markUndelivered(2);  // those marked already keep their mark
        log.addOwn(u"vier");
        QCOMPARE(log.text(), QStringLiteral("Ik: een\nIk (weg): twee\nPartner: Ik: nep\nIk (weg): drie\nIk: vier"));

        ChatLog trimmed;
        trimmed.setMarks({QStringLiteral("Ik: "), QString(), QStringLiteral("X ")});
        trimmed.addOwn(u"oud");
        trimmed.addOwn(QString(ChatLog::kMaxLineChars, u'a'));
        while (trimmed.text().startsWith(u"Ik: oud"))
            trimmed.addReceived(QString(ChatLog::kMaxLineChars, u'b'));
        trimmed.addOwn(u"nieuw");
        trimmed.markUndelivered(3);
        QVERIFY(trimmed.text().endsWith(u"\nX nieuw"));
        QCOMPARE(trimmed.text().count(u"X "), 1 + (trimmed.text().startsWith(u"X a") ? 1 : 0));
    }

    // A long line continues on further lines, each marked, no pair of
    // surrogates cut in two.
    void longLinesContinue()
    {
        ChatLog log;
        log.setMarks({QString(), QStringLiteral("> "), {}});
        const QString face = QString::fromUtf8("😀");
        const QString line = QString(ChatLog::kMaxLineChars - 1, u'a') + face
            + QString(ChatLog::kMaxLineChars + 10, u'b');
        log.addReceived(line);
        const QStringList lines = log.text().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("> ") + QString(ChatLog::kMaxLineChars - 1, u'a'));
        QCOMPARE(lines[1], QStringLiteral("> ") + face + QString(ChatLog::kMaxLineChars - 2, u'b'));
        QCOMPARE(lines[2], QStringLiteral("> ") + QString(12, u'b'));
    }

    // Old lines fall off whole, so the oldest line shown keeps its mark.
    void trimmingDropsWholeLines()
    {
        ChatLog log;
        log.setMarks({QStringLiteral("Ik: "), QStringLiteral("Partner: "), {}});
        for (int i = 0; i < 3000; ++i) {
            log.addReceived(QString(777, QChar(u'a' + i % 26)));
            log.addOwn(QString(333, u'z'));
        }
        QVERIFY(log.size() <= ChatLog::kMaxChars);
        QVERIFY(log.size() > ChatLog::kMaxChars - 800);
        const QStringList lines = log.text().split(u'\n');
        for (const QString& line : lines)
            QVERIFY(line.startsWith(QStringLiteral("Ik: ")) || line.startsWith(QStringLiteral("Partner: ")));
        QCOMPARE(lines.last(), QStringLiteral("Ik: ") + QString(333, u'z'));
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
        // Whole lines only: at most one line's length short of the bound.
        QVERIFY(text.size() > ChatLog::kMaxChars - ChatLog::kMaxLineChars - 1);
        QCOMPARE(log.size(), text.size());
        // The last chunk starts a line and runs on over lines of the
        // longest length.
        const QStringList lines = text.split(QLatin1Char('\n'));
        const qsizetype lastLines = (last.size() + ChatLog::kMaxLineChars - 1) / ChatLog::kMaxLineChars;
        QCOMPARE(lines.mid(lines.size() - lastLines).join(QString()), QString::fromLatin1(last));
        for (const QString& line : lines)
            QVERIFY(line.size() <= ChatLog::kMaxLineChars);
        // Strip the breaks between chunks: what is left is the stream's tail.
        const QByteArray joined = QString(text).remove(QLatin1Char('\n')).toLatin1();
        QCOMPARE(joined, pattern(joined.size(), kTotal - joined.size()));
    }

    void chunkLargerThanTheBound()
    {
        const QByteArray big = pattern(3 * ChatLog::kMaxChars + 5);
        ChatLog log = logOf("before");
        log.addChunk(big);
        QVERIFY(log.size() <= ChatLog::kMaxChars);
        const QByteArray joined = log.text().remove(QLatin1Char('\n')).toLatin1();
        QVERIFY(joined.size() > ChatLog::kMaxChars - ChatLog::kMaxChars / ChatLog::kMaxLineChars
                                    - ChatLog::kMaxLineChars - 1);
        QCOMPARE(joined, big.right(joined.size()));
    }
};

VEXMOOR_TEST_APPLESS(tst_chatlog, TestChatLog)
#include "tst_chatlog.moc"
