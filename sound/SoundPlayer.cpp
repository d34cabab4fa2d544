#include "sound/SoundPlayer.h"
#include "sound/SoundNames.h"

#include <QDir>
#include <QFile>
#include <QResource>

namespace vexmoor::sound {

SoundPlayer::SoundPlayer(std::unique_ptr<SoundOutput> output, const QString& soundDir,
                         QObject* parent)
    : QObject(parent), output_(std::move(output)), soundDir_(soundDir)
{
    for (game::LinkSound link : kLinkSounds)
        linkSounds_.insert(soundName(link), prepare(soundName(link)));
    // The result sounds are still looked up when played; the output may
    // ready them beforehand so that their first playing is as quick.
    for (game::ResultSound result :
         {game::ResultSound::GameWon, game::ResultSound::GameLost, game::ResultSound::GameDrawn})
        prepare(soundName(result));
}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::playLinkSound(const QString& name)
{
    if (!muted_)
        play(name, linkSounds_.value(name));
}

void SoundPlayer::playResultSound(const QString& name)
{
    play(name, loadSound(name));
}

void SoundPlayer::setMuted(bool muted)
{
    muted_ = muted;
}

void SoundPlayer::play(const QString& name, const WaveImage& wave)
{
    // A missing sound still cuts off the one that plays.
    if (!wave.valid) {
        output_->stop();
        return;
    }
    output_->start(key(name), wave);
    emit started(name);
}

WaveImage SoundPlayer::prepare(const QString& name)
{
    const WaveImage wave = loadSound(name);
    if (wave.valid)
        output_->prepare(key(name), wave);
    return wave;
}

WaveImage SoundPlayer::loadSound(const QString& name) const
{
    const QString wanted = name + QStringLiteral(".wav");
    const QDir dir(soundDir_);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = dir.filePath(entry);
        // A sound built into the program is played from where it lies, not
        // from a copy: a megabyte that the heap need not hold.
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            return WaveImage::view(QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                                           static_cast<qsizetype>(resource.size())));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return WaveImage::parse(file.readAll());
    }
    return {};
}

}  // namespace vexmoor::sound
