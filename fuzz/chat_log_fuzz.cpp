// The side-chat log against a plain model of its rules. The input is a
// partner's byte stream, cut into reads whose sizes are drawn from the
// input's first byte; each read goes the way the listener sends it
// (through one UTF-8 stream per connection), or is logged as a whole
// chunk, or as a line of our own. Some inputs are repeated past the
// log's bound, so that trimming is tried too.

#include "Chunks.h"
#include "FuzzCheck.h"
#include "chat/ChatLog.h"
#include "chat/InertText.h"
#include "chat/Utf8Stream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using vexmoor::chat::ChatLog;
using vexmoor::chat::inertLine;
using vexmoor::chat::Utf8Stream;

namespace {

const QString kOwnMark = QStringLiteral("Ik: ");
const QString kReceivedMark = QStringLiteral("Partner: ");

// The lines the log was given, cut as the rules say; the log must show
// the newest of them that fit in its bound, whole. Lines too old to show
// are let go.
class Model {
public:
    void add(QStringView text, const QString& mark)
    {
        // Of a text larger than the log only its tail is read, so the
        // pieces of a long line that spans the cut begin there.
        if (text.size() > ChatLog::kMaxChars)
            text = text.last(ChatLog::kMaxChars);
        // Split at CR LF, CR or LF; a break at the very end opens no line,
        // but an empty text is one empty line.
        QStringList parts;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                parts << text.sliced(start, i - start).toString();
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < text.size() || parts.isEmpty())
            parts << text.sliced(start).toString();
        for (const QString& part : parts)
            addShown(inertLine(part), mark);
    }
    void clear()
    {
        lines_.clear();
        chars_ = 0;
    }

    QString expected() const
    {
        // The longest run of newest lines whose text, LFs between, fits.
        qsizetype size = -1;
        qsizetype first = lines_.size();
        while (first > 0 && size + 1 + lines_[first - 1].size() <= ChatLog::kMaxChars) {
            size += 1 + lines_[first - 1].size();
            --first;
        }
        return QStringList(lines_.mid(first)).join(u'\n');
    }

private:
    // Long lines go on in pieces of at most kMaxLineChars, a pair of
    // surrogates kept together.
    void addShown(const QString& shown, const QString& mark)
    {
        qsizetype at = 0;
        do {
            qsizetype take = std::min(shown.size() - at, ChatLog::kMaxLineChars);
            if (at + take < shown.size() && shown[at + take - 1].isHighSurrogate())
                --take;
            lines_ << mark + shown.mid(at, take);
            chars_ += lines_.last().size() + 1;
            // The oldest line goes once the newer ones fill the log alone.
            while (chars_ - (lines_.first().size() + 1) - 1 > ChatLog::kMaxChars) {
                chars_ -= lines_.first().size() + 1;
                lines_.removeFirst();
            }
            at += take;
        } while (at < shown.size());
    }

    QStringList lines_;
    qsizetype chars_ = 0;  // of lines_, an LF after each
};

// What a log's text may hold: no control character but the LF between
// lines, no half of a surrogate pair, no line longer than the limit.
void checkShape(const QString& text)
{
    qsizetype lineChars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            lineChars = 0;
            continue;
        }
        ++lineChars;
        FUZZ_CHECK(lineChars <= kReceivedMark.size() + ChatLog::kMaxLineChars);
        FUZZ_CHECK(c.category() != QChar::Other_Control);
        if (c.isHighSurrogate())
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1].isLowSurrogate());
        if (c.isLowSurrogate())
            FUZZ_CHECK(i > 0 && text[i - 1].isHighSurrogate());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Chunks chunks(data[0]);
    // A flood costs a million characters, a thousand times the time of an
    // ordinary input: once in one input of 32 is enough.
    bool floods = (data[0] & 0x1F) == 0x1F;
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1),
                                                      qsizetype(size - 1));

    ChatLog log;
    log.setMarks({kOwnMark, kReceivedMark, {}});
    Model model;
    Utf8Stream decoder;
    QByteArray sent;    // what went through the decoder
    QString decoded;    // and what came out of it

    qsizetype fed = 0;
    while (fed < stream.size()) {
        const qsizetype n = std::min<qsizetype>(qsizetype(chunks.next()), stream.size() - fed);
        QByteArray bytes = stream.sliced(fed, n);
        fed += n;
        const std::uint32_t what = chunks.draw() % 16;
        if (floods && what == 15) {
            floods = false;
            // One read far larger than the log: only its newest lines stay.
            const qsizetype copies = ChatLog::kMaxChars / bytes.size() + 2;
            bytes = bytes.repeated(copies);
        }
        if (what < 8 || what == 15) {
            // As the listener reads a connection.
            sent += bytes;
            const QString text = decoder.decode(bytes);
            decoded += text;
            if (!text.isEmpty()) {
                log.addReceived(text);
                model.add(text, kReceivedMark);
            }
        } else if (what < 11) {
            log.addChunk(bytes);
            model.add(QString::fromUtf8(bytes), kReceivedMark);
        } else if (what < 14) {
            const QString line = QString::fromUtf8(bytes);
            log.addOwn(line);
            model.add(line, kOwnMark);
        } else {
            log.clear();
            model.clear();
        }
        FUZZ_CHECK(log.size() <= ChatLog::kMaxChars);
    }

    const QString text = log.text();
    FUZZ_CHECK(text.size() == log.size());
    checkShape(text);
    FUZZ_CHECK(text == model.expected());
    // However the stream was cut into reads, it reads as if it came in one
    // piece: a closing byte finishes any character left open.
    decoded += decoder.decode(QByteArrayView("!"));
    FUZZ_CHECK(decoded == QString::fromUtf8(sent + '!'));
    return 0;
}
