#include "chat/ChatLog.h"

namespace vexmoor::chat {

void ChatLog::addChunk(QByteArrayView bytes)
{
    // Only the tail of an oversized chunk could survive trimming anyway.
    if (bytes.size() > kMaxChars)
        bytes = bytes.last(kMaxChars);
    QString chunk = QString::fromLatin1(bytes);
    chunk.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    chunk.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    if (hasLine_)
        buffer_ += QLatin1Char('\n');
    buffer_ += chunk;
    hasLine_ = true;

    if (buffer_.size() > kMaxChars + kSlackChars)
        buffer_.remove(0, buffer_.size() - kMaxChars);
}

void ChatLog::clear()
{
    buffer_.clear();
    hasLine_ = false;
}

QString ChatLog::text() const
{
    return buffer_.right(kMaxChars);
}

qsizetype ChatLog::size() const
{
    return qMin(buffer_.size(), kMaxChars);
}

}  // namespace vexmoor::chat
