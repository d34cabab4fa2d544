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
    // A break inside it cannot be: the client sends one line as one.
    ownStarts_.append(trimmed_ + buffer_.size() + (hasLine_ ? 1 : 0));
    if (ownStarts_.size() > kOwnTracked)
        ownStarts_.removeFirst();
    addLines(line, marks_.own);
}

void ChatLog::markUndelivered(qsizetype count)
{
    if (marks_.undelivered.isEmpty() || marks_.undelivered == marks_.own)
        return;
    const qsizetype grows = marks_.undelivered.size() - marks_.own.size();
    count = qMin(count, ownStarts_.size());
    // Oldest first: each mark replaced moves the lines after it.
    for (qsizetype i = ownStarts_.size() - count, shift = 0; i < ownStarts_.size(); ++i) {
        ownStarts_[i] += shift;
        const qint64 at = ownStarts_[i] - trimmed_;
        // One marked already keeps its mark.
        if (at < 0 || !QStringView(buffer_).sliced(at).startsWith(marks_.own))
            continue;
        buffer_.replace(at, marks_.own.size(), marks_.undelivered);
        shift += grows;
    }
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
        trimFront(textStart());
}

void ChatLog::trimFront(qsizetype chars)
{
    buffer_.remove(0, chars);
    trimmed_ += chars;
    while (!ownStarts_.isEmpty() && ownStarts_.first() < trimmed_)
        ownStarts_.removeFirst();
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
    ownStarts_.clear();
    trimmed_ = 0;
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
