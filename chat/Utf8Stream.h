#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace vexmoor::chat {

// One connection's bytes read as UTF-8, read by read. A character split
// between two reads is held back until its rest arrives; all else is
// decoded at once, invalid bytes as U+FFFD. Qt's own stateful decoder
// would do the holding, but it drops the byte that follows a character
// left unfinished at the end of a read: a sender's broken character there
// could swallow the line break after it, depending on how reads fall.
// A byte order mark is dropped only at the start of the stream; later on
// it is a character like any other.
class Utf8Stream {
public:
    QString decode(QByteArrayView bytes);

private:
    QByteArray pending_;  // the start of a character, at most 3 bytes
    bool atStart_ = true;
    QStringDecoder later_{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

}  // namespace vexmoor::chat
