#pragma once

#include "ui/WaveImage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace vexmoor::ui {

// Where sounds go. One sound at a time: start() cuts off the one that
// plays. Neither call may wait for the sound.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void start(const WaveImage& wave) = 0;
    virtual void stop() = 0;
};

// The link sounds ("message", "connect", "disconnect") are read once into
// memory and fall silent when muted; the result sounds ("GameWon",
// "BeepLst", "BeepDrw") are looked up when played and are never muted.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultSoundDir = ":/sounds";

    // Plays on the default audio output; silent when there is none.
    explicit SoundPlayer(QObject* parent = nullptr);
    SoundPlayer(std::unique_ptr<SoundOutput> output, const QString& soundDir,
                QObject* parent = nullptr);
    ~SoundPlayer() override;

    void playLinkSound(const QString& name);
    void playResultSound(const QString& name);
    void setMuted(bool muted);
    bool muted() const { return muted_; }

signals:
    // A sound was handed to the output (whether or not a device exists).
    void started(const QString& name);

private:
    void play(const QString& name, const WaveImage& wave);
    WaveImage loadSound(const QString& name) const;

    std::unique_ptr<SoundOutput> output_;
    QString soundDir_;
    QHash<QString, WaveImage> linkSounds_;  // an absent sound is invalid
    bool muted_ = false;
};

}  // namespace vexmoor::ui
