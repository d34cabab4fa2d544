#pragma once

#include "sound/SoundOutput.h"
#include "sound/WaveImage.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace vexmoor::sound {

// The link sounds ("message", "connect", "disconnect") are read once into
// memory and fall silent when muted; the result sounds ("GameWon",
// "BeepLst", "BeepDrw") are looked up when played and are never muted.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr auto DefaultSoundDir = ":/sounds";

    // The program plays through makePulseSoundOutput(); the sounds are
    // those built into it unless `soundDir` names others.
    explicit SoundPlayer(std::unique_ptr<SoundOutput> output,
                         const QString& soundDir = DefaultSoundDir, QObject* parent = nullptr);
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

}  // namespace vexmoor::sound
