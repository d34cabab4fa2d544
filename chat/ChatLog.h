#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace vexmoor::chat {

// The side-chat log's text: what partners sent and what this side sent,
// each line marked with whose it is. Any host may send without end, so only
// the newest whole lines within kMaxChars characters are kept; older lines
// fall off the front.
// Everything is stored made inert (see InertText.h), so the log holds no
// control characters but the LF between its lines.
class ChatLog {
public:
    static constexpr qsizetype kMaxChars = qsizetype{1} << 20;  // 1 MiB of text
    // Longer lines continue on further lines: the view lays out a line as a
    // whole, and one huge line would stall the window for minutes.
    static constexpr qsizetype kMaxLineChars = 1000;

    // Put in front of every line; empty unless the window sets them.
    struct Marks {
        QString own;
        QString received;
        QString undelivered;  // instead of `own`, for a line that did not arrive
    };
    void setMarks(Marks marks);

    // Received text, as it arrived, starts a new line; CR LF, CR and LF
    // inside it start further lines, and one at its end just ends it.
    void addReceived(QStringView text);
    // The same for raw bytes, read as UTF-8; a character split between two
    // chunks is lost here, so a connection's stream is decoded by its reader.
    void addChunk(QByteArrayView bytes);
    // One line this side sent.
    void addOwn(QStringView line);
    // The last `count` lines this side sent did not arrive: their mark
    // becomes the undelivered one. Those that fell off the front are
    // passed over.
    void markUndelivered(qsizetype count);
    void clear();

    QString text() const;  // lines separated by LF
    qsizetype size() const;

private:
    void addLines(QStringView text, const QString& mark);
    void addLine(QStringView line, const QString& mark);
    qsizetype textStart() const;
    void trimFront(qsizetype chars);

    // Trimming waits for this much surplus, so each trim's copy is paid
    // for by the text added since the last one.
    static constexpr qsizetype kSlackChars = kMaxChars / 4;

    Marks marks_;
    QString buffer_;       // text() is its tail from textStart()
    bool hasLine_ = false; // an empty chunk still makes a line
    // Where this side's newest lines start (their mark), counted from the
    // log's first character ever, and how many characters fell off the
    // front; at most kOwnTracked of them.
    static constexpr qsizetype kOwnTracked = 1024;
    QList<qint64> ownStarts_;
    qint64 trimmed_ = 0;
};

}  // namespace vexmoor::chat
