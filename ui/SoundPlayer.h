#pragma once

#include "ui/WaveImage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace vexmoor::ui {

// Where sounds go. One sound at a time: start() cuts off the one that
// plays. No call may wait for the sound. A sound is known by its name (in
// lower case); prepare() tells the output of a sound before it is wanted.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void prepare(const QString& name, const WaveImage& wave) = 0;
    virtual void start(const QString& name, const WaveImage& wave) = 0;
    virtual void stop() = 0;
};

// The link sounds ("message", "connect", "disconnect") are read once into
// memory and fall silent when muted; the result sounds ("GameWon",
// "BeepLst", "BeepDrw") are looked up when played and are never muted.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultSoundDir = ":/sounds";

    // Plays through the desktop's sound server; silent when there is none.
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
    static QString key(const QString& name) { return name.toLower(); }
    WaveImage loadSound(const QString& name) const;
    WaveImage prepare(const QString& name);  // loaded, and offered to the output

    std::unique_ptr<SoundOutput> output_;
    QString soundDir_;
    QHash<QString, WaveImage> linkSounds_;  // an absent sound is invalid
    bool muted_ = false;
};

}  // namespace vexmoor::ui
