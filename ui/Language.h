#pragma once

#include <QByteArray>

#include <functional>

class QCoreApplication;

// Which language the window speaks. Its words are written in Dutch, the
// program's own language and the one it speaks unless the user's locale
// asks for English.
namespace vexmoor::ui {

enum class Language { Dutch, English };

// Reads an environment variable; empty when it is unset.
using EnvironmentLookup = std::function<QByteArray(const char* name)>;

// The language the environment asks for, read the way gettext reads it: the
// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set; C and
// POSIX mean Dutch; otherwise the languages of LANGUAGE (a colon list), then
// the locale's own, are tried in order and the first that is English or
// Dutch wins; none means Dutch.
Language languageFromEnvironment(const EnvironmentLookup& lookup);
// The same for this process's environment.
Language languageFromEnvironment();

// Makes the application speak `language` for the rest of its life: the
// program's words from the translation built into it, Qt's own (its buttons
// and standard dialogs) from Qt's translations on the system. A Qt
// translation that is not installed leaves Qt's words in English.
void installTranslations(QCoreApplication& app, Language language);

}  // namespace vexmoor::ui
