#include "table/RememberedChoices.h"

#include "net/DataFile.h"
#include "relay/RelayAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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

// A real file holds a few hundred bytes; one beyond this is no file of ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The user's file as it lies: only a regular file, read without waiting and
// no further than the bound. Nothing when it is missing, too large or no
// regular file; the kind tells why.
net::DataFile readUsersFile(const QString& file)
{
    return net::readDataFile(QFile::encodeName(file).toStdString(), kMaxFileBytes);
}

// Qt's reader and writer of the format open the file themselves and would
// wait on a FIFO or read a huge file whole, so they work on a copy of the
// bytes in a private folder of their own, never on the user's path.
class Scratch {
public:
    explicit Scratch(const std::string& bytes)
    {
        if (!dir_.isValid())
            return;
        QFile file(path());
        ok_ = file.open(QIODevice::WriteOnly) &&
              file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    }
    bool ok() const { return ok_; }
    QString path() const { return dir_.filePath(QStringLiteral("vexmoor.conf")); }
    // What Qt's writer left there; empty when it wrote nothing.
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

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

RememberedChoices::RememberedChoices(QString file, QString formerFile)
    : file_(std::move(file)), formerFile_(std::move(formerFile))
{
}

// The desktop's place for a program's settings, under the name the manual
// page gives. Earlier versions wrote it where QSettings keeps an INI file
// (".ini" is Qt's name for the format), which no document named.
QString RememberedChoices::usersFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vexmoor/vexmoor.conf");
}

QString RememberedChoices::formerUsersFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vexmoor/vexmoor.ini");
}

struct RememberedChoices::Found {
    net::DataFile file;
    bool former = false;
};

RememberedChoices::Found RememberedChoices::current() const
{
    net::DataFile file = readUsersFile(file_);
    if (file.kind != net::DataFile::Kind::Missing || formerFile_.isEmpty())
        return {std::move(file), false};
    net::DataFile former = readUsersFile(formerFile_);
    if (former.kind != net::DataFile::Kind::Regular)
        return {std::move(file), false};
    return {std::move(former), true};
}

Choices RememberedChoices::read() const
{
    Choices choices;
    if (file_.isEmpty())
        return choices;
    const net::DataFile file = current().file;
    if (file.kind != net::DataFile::Kind::Regular || !file.whole)
        return choices;
    const Scratch scratch(file.bytes);
    if (!scratch.ok())
        return choices;
    QSettings settings(scratch.path(), format());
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
        choices.relay = relay::readRelayAddress(relay.toStdString()).address;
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

void RememberedChoices::rememberRelay(const std::string& address) { write(kRelay, QString::fromStdString(address)); }

// Read, changed and written back whole, so two copies' choices mix rather
// than clash; the new file is written beside the old and renamed over it,
// so a write that fails leaves the old one whole. A file that does not
// parse (or is too large to be ours) holds nothing to keep: it is written
// afresh; one that cannot be read, or is no regular file, keeps nothing new.
void RememberedChoices::write(const QString& key, const QString& value)
{
    if (file_.isEmpty())
        return;
    const Found found = current();
    const net::DataFile& file = found.file;
    if (file.kind == net::DataFile::Kind::Unusable)
        return;
    const Scratch scratch(file.kind == net::DataFile::Kind::Regular && file.whole ? file.bytes
                                                                                 : std::string());
    if (!scratch.ok())
        return;
    const auto change = [&](QSettings& settings) {
        if (value.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value);
        settings.sync();
        return settings.status() == QSettings::NoError;
    };
    bool changed = false;
    bool garbage = false;
    {
        QSettings settings(scratch.path(), format());
        garbage = settings.status() == QSettings::FormatError;
        changed = !garbage && change(settings);
    }
    if (garbage) {
        QFile::remove(scratch.path());
        QSettings settings(scratch.path(), format());
        changed = change(settings);
    }
    if (!changed)
        return;
    QDir().mkpath(QFileInfo(file_).absolutePath());
    // Once the choices stand in the file, the former one has nothing more
    // to give, and a person editing it by hand would change nothing.
    if (net::replaceDataFile(QFile::encodeName(file_).toStdString(), scratch.bytes().toStdString()) && found.former)
        QFile::remove(formerFile_);
}

}  // namespace vexmoor::table
