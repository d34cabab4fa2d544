// Inert text against its promise: read as UTF-8 (as the chat decodes what
// it receives) and, for the halves of surrogate pairs that UTF-8 cannot
// bring, as raw UTF-16, every character comes out as itself or as its
// visible stand-in, and nothing that steers the display is left.

#include "FuzzCheck.h"
#include "chat/InertText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

using vexmoor::chat::inertLine;

namespace {

// The characters that reorder or hide text, named one by one here rather
// than taken from the category table the code uses.
bool steers(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)           // C0, DEL, C1
        || c == 0x061C || c == 0x200E || c == 0x200F      // direction marks
        || (c >= 0x202A && c <= 0x202E)                   // embeddings, overrides
        || (c >= 0x2066 && c <= 0x2069)                   // isolates
        || c == 0x2028 || c == 0x2029                     // line, paragraph separator
        || c == 0xFEFF || c == 0x00AD                     // invisible: no width, soft hyphen
        || (c >= 0xFFF9 && c <= 0xFFFB);                  // interlinear annotation
}

// What one character must be shown as.
QString expectedFor(char32_t c)
{
    if (c < 0x20)
        return QString(QChar(char16_t(0x2400 + c)));
    if (c == 0x7F)
        return QString(QChar(char16_t(0x2421)));
    const auto category = QChar::category(c);
    const bool byNumber = category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph
        || (category == QChar::Other_Format && c != 0x200C && c != 0x200D);
    if (byNumber)
        return QStringLiteral("<U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')
            + u'>';
    return QString::fromUcs4(&c, 1);
}

void check(const QString& input)
{
    const QString shown = inertLine(input);

    QString expected;
    for (qsizetype i = 0; i < input.size(); ++i) {
        char32_t c = input[i].unicode();
        if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(input[i], input[i + 1]);
            ++i;
        } else if (input[i].isSurrogate())
            c = 0xFFFD;
        expected += expectedFor(c);
    }
    FUZZ_CHECK(shown == expected);

    for (qsizetype i = 0; i < shown.size(); ++i) {
        char32_t c = shown[i].unicode();
        if (shown[i].isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
            c = QChar::surrogateToUcs4(shown[i], shown[i + 1]);
            ++i;
        } else {
            FUZZ_CHECK(!shown[i].isSurrogate());
        }
        FUZZ_CHECK(!steers(c));
    }
    // Shown text is inert already: showing it again changes nothing.
    FUZZ_CHECK(inertLine(shown) == shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size_t(units.size()) * 2);  // the input need not be aligned
    check(units);
    return 0;
}
