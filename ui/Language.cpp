/*
 * Chooses Dutch or English from locale variables, then loads the matching translators into the
 * application. The choice reads its variables through a passed-in function, and the overload
 * without arguments supplies the process's own environment. Both loads go through install, whose
 * failure leaves the affected words untranslated.
 */
#include "ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>

namespace vexmoor::ui {

namespace {

bool isPlainC(const QByteArray& locale)
{
    return locale.isEmpty() || locale == "C" || locale == "POSIX" || locale.startsWith("C.")
        || locale.startsWith("POSIX.");
}

// "en_GB.UTF-8@euro" -> "en".
QByteArray languageOf(const QByteArray& locale)
{
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != '_' && locale[end] != '.' && locale[end] != '@')
        ++end;
    return locale.left(end).toLower();
}

// Installs `file` from `folder` with the application as its owner; false
// when there is no such translation.
bool install(QCoreApplication& app, const QString& file, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(file, folder) && QCoreApplication::installTranslator(translator))
        return true;
    // The application owns the translator from construction, so a failed one would otherwise stay
    // until exit.
    delete translator;
    return false;
}

}  // namespace

Language languageFromEnvironment(const EnvironmentLookup& lookup)
{
    QByteArray locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = lookup(name);
        if (!locale.isEmpty())
            break;
    }
    // Tested before LANGUAGE is read, so LANG=C with LANGUAGE=en still gives Dutch.
    if (isPlainC(locale))
        return Language::Dutch;
    // With LANGUAGE "de:en_GB" and locale "nl_NL.UTF-8", "de" matches nothing and "en" wins before
    // the locale is reached. An unset LANGUAGE yields no match, leaving the locale to decide.
    QList<QByteArray> wanted = lookup("LANGUAGE").split(':');
    wanted.append(locale);
    for (const QByteArray& entry : wanted) {
        const QByteArray language = languageOf(entry);
        if (language == "en")
            return Language::English;
        if (language == "nl")
            return Language::Dutch;
    }
    return Language::Dutch;
}

Language languageFromEnvironment()
{
    return languageFromEnvironment([](const char* name) { return qgetenv(name); });
}

void installTranslations(QCoreApplication& app, Language language)
{
    const bool english = language == Language::English;
    install(app, english ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_nl"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (english)
        install(app, QStringLiteral("vexmoor_en"), QStringLiteral(":/i18n"));
}

}  // namespace vexmoor::ui
