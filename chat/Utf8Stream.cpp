#include "chat/Utf8Stream.h"

#include <utility>

namespace vexmoor::chat {

namespace {

// Where a character that its next bytes could still finish begins at the
// end of `bytes`; bytes.size() when the last character is whole or broken.
qsizetype unfinishedStart(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back for its lead
        const qsizetype length = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

}  // namespace

QString Utf8Stream::decode(QByteArrayView bytes)
{
    QByteArray all = pending_;
    all += bytes;
    const qsizetype end = unfinishedStart(all);
    pending_ = all.sliced(end);
    all.truncate(end);
    if (all.isEmpty())
        return {};
    const bool first = std::exchange(atStart_, false);
    return first ? QString::fromUtf8(all) : later_.decode(all);
}

}  // namespace vexmoor::chat
