#include "chat/InertText.h"

#include <algorithm>

namespace vexmoor::chat {

namespace {

constexpr char32_t kControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL onwards
constexpr char32_t kDeletePicture = 0x2421;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool shownByNumber(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:  // C1; C0 and DEL are handled before
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        return c != kZeroWidthNonJoiner && c != kZeroWidthJoiner;
    default:
        return false;
    }
}

}  // namespace

QString inertLine(QStringView line)
{
    // Printable ASCII, the usual case, is shown as it is.
    if (std::all_of(line.begin(), line.end(), [](QChar c) { return c >= u' ' && c < u'\x7f'; }))
        return line.toString();
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;  // a lone half of a pair
        if (c < 0x20)
            out += QChar(char16_t(kControlPictures + c));
        else if (c == 0x7F)
            out += QChar(char16_t(kDeletePicture));
        else if (shownByNumber(c))
            out += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QChar::fromUcs4(c);
    }
    return out;
}

}  // namespace vexmoor::chat
