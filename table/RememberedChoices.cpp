#include "table/RememberedChoices.h"

#include "relay/RelayAddress.h"

#include <QFile>
#include <QSettings>

#include <array>
#include <utility>

namespace vexmoor::table {

namespace {

// The keys of the file, and how a level is written there.
const QString kMuted = QStringLiteral("sound/muted");
const QString kLevel = QStringLiteral("computer/level");
const QString kInternet = QStringLiteral("internet/reachable");
const QString kRelay = QStringLiteral("relay/address");
const QString kPlayerName = QStringLiteral("network/name");

constexpr std::array<std::pair<game::Level, const char*>, 3> kLevels{{
    {game::Level::Easy, "easy"},
    {game::Level::Medium, "medium"},
    {game::Level::Perfect, "perfect"},
}};

QString levelWord(game::Level level)
{
    for (const auto& [known, word] : kLevels) {
        if (known == level)
            return QString::fromLatin1(word);
    }
    return {};
}

// A value as this program writes it: plain text. What Qt would read as
// another type (an "@Variant(...)" or "@ByteArray(...)") counts as none.
QString readText(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Only "true" or "false" counts.
std::optional<bool> readFlag(const QSettings& settings, const QString& key)
{
    const QString text = readText(settings, key);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

QSettings::Format format() { return QSettings::IniFormat; }

}  // namespace

std::optional<std::string> acceptablePlayerName(const std::string& typed)
{
    const QString text = QString::fromUtf8(typed.data(), qsizetype(typed.size()));
    if (text.toUtf8() != QByteArray::fromStdString(typed))
        return std::nullopt;  // not UTF-8
    const QString name = text.trimmed();
    if (name.size() > kMaxPlayerNameLength)
        return std::nullopt;
    for (const QChar c : name) {
        // What a file's bytes that were no UTF-8 were read as.
        if (c == QChar::ReplacementCharacter)
            return std::nullopt;
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return std::nullopt;
        default: break;
        }
    }
    return name.toStdString();
}

RememberedChoices::RememberedChoices(QString file) : file_(std::move(file)) {}

QString RememberedChoices::usersFile()
{
    return QSettings(format(), QSettings::UserScope, QStringLiteral("vexmoor"),
                     QStringLiteral("vexmoor"))
        .fileName();
}

Choices RememberedChoices::read() const
{
    Choices choices;
    if (file_.isEmpty())
        return choices;
    QSettings settings(file_, format());
    if (settings.status() != QSettings::NoError)
        return choices;
    if (const std::optional<bool> muted = readFlag(settings, kMuted))
        choices.muted = *muted;
    if (const std::optional<bool> internet = readFlag(settings, kInternet))
        choices.internetWanted = *internet;
    const QString level = readText(settings, kLevel);
    for (const auto& [known, word] : kLevels) {
        if (level == QLatin1String(word))
            choices.level = known;
    }
    const QString relay = readText(settings, kRelay);
    if (!relay.isEmpty())
        choices.relay = net::parsePartnerAddress(relay.toStdString(), relay::kRelayPort);
    const QString name = readText(settings, kPlayerName);
    if (const std::optional<std::string> acceptable = acceptablePlayerName(name.toStdString()))
        choices.playerName = *acceptable;
    return choices;
}

void RememberedChoices::rememberMuted(bool muted)
{
    write(kMuted, muted ? QStringLiteral("true") : QStringLiteral("false"));
}

void RememberedChoices::rememberLevel(game::Level level) { write(kLevel, levelWord(level)); }

void RememberedChoices::rememberInternetWanted(bool wanted)
{
    write(kInternet, wanted ? QStringLiteral("true") : QStringLiteral("false"));
}

void RememberedChoices::rememberPlayerName(const std::string& name)
{
    write(kPlayerName, QString::fromStdString(name));
}

// Read, changed and written back whole (QSettings writes a new file and
// renames it over the old), so two copies' choices mix rather than clash.
// A file that does not parse holds nothing to keep: it is written afresh;
// one that cannot be read or written keeps nothing new.
void RememberedChoices::write(const QString& key, const QString& value)
{
    if (file_.isEmpty())
        return;
    {
        QSettings settings(file_, format());
        if (settings.status() == QSettings::NoError) {
            if (value.isEmpty())
                settings.remove(key);
            else
                settings.setValue(key, value);
            settings.sync();
        }
        if (settings.status() != QSettings::FormatError)
            return;
    }
    QFile::remove(file_);
    QSettings settings(file_, format());
    if (!value.isEmpty())
        settings.setValue(key, value);
}

}  // namespace vexmoor::table
