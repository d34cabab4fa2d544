#pragma once

#include <QString>
#include <QStringView>

namespace vexmoor::chat {

// One line of text from someone else, made safe to show as plain text:
// characters that could steer the display instead of being read are shown
// as visible stand-ins, so a sender can neither fake a line break nor turn
// the text around nor drive a terminal's escapes.
// - C0 controls and DEL become their control pictures (ESC shows as U+241B);
// - C1 controls, invisible format characters (the bidi embeddings,
//   overrides, isolates and marks among them) and the line and paragraph
//   separators become "<U+XXXX>";
// - joiners stay, as written scripts and emoji need them.
// Invalid UTF-8 has already become U+FFFD when the bytes were decoded.
QString inertLine(QStringView line);

}  // namespace vexmoor::chat
