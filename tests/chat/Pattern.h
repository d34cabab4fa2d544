#pragma once

#include <QByteArray>

// Bytes [offset, offset + size) of an endless stream without line breaks
// with a prime period, so a piece out of place shows.
inline QByteArray pattern(qsizetype size, qsizetype offset = 0)
{
    constexpr int kPeriod = 23;
    static const QByteArray period = [] {
        QByteArray bytes;
        for (int i = 0; i < kPeriod; ++i)
            bytes += char('a' + i);
        return bytes;
    }();
    return period.repeated(int((size + 2 * kPeriod) / kPeriod)).mid(offset % kPeriod, size);
}
