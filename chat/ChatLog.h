#pragma once

#include <QByteArrayView>
#include <QString>

namespace vexmoor::chat {

// The side-chat log's text. Any host may send without end, so only the
// newest kMaxChars characters are kept; older text falls off the front.
// Bytes are read as Latin-1: one character per byte, every byte valid,
// so a chunk split anywhere reads the same.
class ChatLog {
public:
    static constexpr qsizetype kMaxChars = qsizetype{1} << 20;  // 1 MiB of received text

    // Adds a received chunk as a new line; CR LF, CR and LF inside it
    // start further lines. Lines are separated by LF in text().
    void addChunk(QByteArrayView bytes);
    void clear();

    QString text() const;
    qsizetype size() const;

private:
    // Trimming waits for this much surplus, so each trim's copy is paid
    // for by the text added since the last one.
    static constexpr qsizetype kSlackChars = kMaxChars / 4;

    QString buffer_;       // text() is its last kMaxChars characters
    bool hasLine_ = false; // an empty chunk still makes a line
};

}  // namespace vexmoor::chat
