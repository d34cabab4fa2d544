#include "chat/ChatLog.h"

#include "chat/InertText.h"

namespace vexmoor::chat {

void ChatLog::setMarks(Marks marks)
{
    marks_ = std::move(marks);
}

void ChatLog::addReceived(QStringView text)
{
    addLines(text, marks_.received);
}

void ChatLog::addChunk(QByteArrayView bytes)
{
    // Only the tail of an oversized chunk could survive trimming anyway.
    if (bytes.size() > kMaxChars)
        bytes = bytes.last(kMaxChars);
    addReceived(QString::fromUtf8(bytes));
}

void ChatLog::addOwn(QStringView line)
{
    addLines(line, marks_.own);
}

void ChatLog::addLines(QStringView text, const QString& mark)
{
    if (text.size() > kMaxChars)
        text = text.last(kMaxChars);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        addLine(text.sliced(start, i - start), mark);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end ends the last line; it opens no empty one.
    if (start < text.size() || start == 0)
        addLine(text.sliced(start), mark);

    if (buffer_.size() > kMaxChars + kSlackChars)
        buffer_.remove(0, textStart());
}

// Where the newest whole lines that fit in kMaxChars begin: a line cut at
// its front would lose its mark.
qsizetype ChatLog::textStart() const
{
    if (buffer_.size() <= kMaxChars)
        return 0;
    const qsizetype cut = buffer_.size() - kMaxChars;
    if (cut > 0 && buffer_[cut - 1] == u'\n')
        return cut;
    const qsizetype next = buffer_.indexOf(u'\n', cut);
    return next < 0 ? cut : next + 1;
}

void ChatLog::addLine(QStringView line, const QString& mark)
{
    const QString shown = inertLine(line);
    QStringView rest(shown);
    do {
        qsizetype take = qMin(rest.size(), kMaxLineChars);
        // Never part a surrogate pair.
        if (take < rest.size() && rest[take - 1].isHighSurrogate())
            --take;
        if (hasLine_)
            buffer_ += QLatin1Char('\n');
        buffer_ += mark;
        buffer_ += rest.first(take);
        hasLine_ = true;
        rest = rest.sliced(take);
    } while (!rest.isEmpty());
}

void ChatLog::clear()
{
    buffer_.clear();
    hasLine_ = false;
}

QString ChatLog::text() const
{
    return buffer_.sliced(textStart());
}

qsizetype ChatLog::size() const
{
    return buffer_.size() - textStart();
}

}  // namespace vexmoor::chat
