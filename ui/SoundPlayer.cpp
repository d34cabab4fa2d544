/*
 * Finds WAV files in a sound directory, parses them and hands them to a SoundOutput, by default
 * one that plays from memory through Qt's audio sink. Link sounds are loaded in the constructor
 * and kept; result sounds are read from the directory at each call. Both end in play(), which
 * replaces the sound that plays or, when the new one could not be loaded, just stops it.
 */
#include "ui/SoundPlayer.h"
#include "ui/Texts.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMediaDevices>

namespace vexmoor::ui {

namespace {

QAudioFormat audioFormat(const WaveImage& wave)
{
    QAudioFormat format;
    format.setSampleRate(int(wave.sampleRate));
    format.setChannelCount(wave.channels);
    // 8-bit PCM is unsigned, wider PCM signed.
    switch (wave.bitsPerSample) {
    case 8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: format.setSampleFormat(QAudioFormat::Int16); break;
    case 32: format.setSampleFormat(QAudioFormat::Int32); break;
    // Any other width, such as 24 bits, makes the format invalid, and start() then stays silent.
    default: format.setSampleFormat(QAudioFormat::Unknown); break;
    }
    return format;
}

// Plays through a QAudioSink on the default output. The device is looked
// up only when a sound starts, so that building the player never touches
// the audio system.
class AudioSinkOutput : public SoundOutput {
public:
    void start(const WaveImage& wave) override
    {
        // Comes before the checks below, so the old sound ends even when the new one cannot play.
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        const QAudioFormat format = audioFormat(wave);
        if (device.isNull() || !format.isValid())
            return;
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(wave.samples);  // shared, not copied
        buffer_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        // Give the device back as soon as the sound has run out.
        QAudioSink* sink = sink_.get();
        // The sink is both sender and context, so the connection ends with it. Idle here means
        // that the buffer has run dry.
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState)
                sink->stop();
        });
        sink_->start(buffer_.get());
    }

    void stop() override
    {
        if (sink_)
            sink_->stop();
        // The sink reads from the buffer, so it must go first.
        sink_.reset();
        buffer_.reset();
    }

    ~AudioSinkOutput() override { stop(); }

private:
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QAudioSink> sink_;
};

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent)
    : SoundPlayer(std::make_unique<AudioSinkOutput>(), DefaultSoundDir, parent)
{
}

SoundPlayer::SoundPlayer(std::unique_ptr<SoundOutput> output, const QString& soundDir,
                         QObject* parent)
    : QObject(parent), output_(std::move(output)), soundDir_(soundDir)
{
    for (game::LinkSound sound : kLinkSounds)
        linkSounds_.insert(soundName(sound), loadSound(soundName(sound)));
}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::playLinkSound(const QString& name)
{
    // Muting leaves a sound that already plays alone. An unknown name gives the same empty
    // WaveImage that loadSound() returns for a missing file.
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
    output_->start(wave);
    emit started(name);
}

WaveImage SoundPlayer::loadSound(const QString& name) const
{
    const QString wanted = name + QStringLiteral(".wav");
    const QDir dir(soundDir_);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        // File names match in any case, so "GameWon" finds gamewon.wav. A match that cannot be
        // opened is passed over for the next entry.
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QFile file(dir.filePath(entry));
        if (file.open(QIODevice::ReadOnly))
            return WaveImage::parse(file.readAll());
    }
    return {};
}

}  // namespace vexmoor::ui
