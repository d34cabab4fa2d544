#pragma once

#include <QString>

namespace vexmoor::chat {

inline constexpr const char* kChatProgram = "chat.exe";

// The program's path: the current directory first, then PATH; empty when
// neither holds an executable of that name.
QString findChatProgram(const QString& program = QString::fromLatin1(kChatProgram));

// Starts the separate chat program detached, with no arguments. A missing
// program is not the user's problem to hear about: nothing is said, and
// false tells the caller to offer its own chat instead.
bool launchChatProgram(const QString& program = QString::fromLatin1(kChatProgram));

}  // namespace vexmoor::chat
