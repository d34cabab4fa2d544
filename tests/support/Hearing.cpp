/*
 * Plays the built-in sounds through the PulseAudio output and measures what a monitor recording
 * hears of them. A sound file is reduced to one level per frame and judged by the same Audible::in
 * as the recording. The waits turn the Qt event loop and give up with false after a time limit,
 * which the caller has to check.
 */
#include "Hearing.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

using vexmoor::sound::PulseSoundOutput;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::WaveImage;

const BuiltInSound BuiltInSounds[6] = {
    {"MESSAGE", "message", true},  {"CONNECT", "connect", true},  {"DISCONNECT", "disconnect", true},
    {"GAMEWON", "GameWon", false}, {"BEEPLST", "BeepLst", false}, {"BEEPDRW", "BeepDrw", false},
};

std::int64_t framesIn(double ms)
{
    return std::int64_t(ms * MonitorRecording::Rate / 1000);
}

double msBetween(MonitorRecording::Clock::time_point from, MonitorRecording::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

WaveImage embedded(const QString& resource)
{
    QFile file(resource);
    // A resource that cannot be opened gives an empty WaveImage, not an error.
    return file.open(QIODevice::ReadOnly) ? WaveImage::parse(file.readAll()) : WaveImage{};
}

Audible audibleIn(const WaveImage& wave)
{
    std::vector<int> levels;
    const int bytes = wave.bitsPerSample / 8;
    const auto* data = reinterpret_cast<const unsigned char*>(wave.samples.constData());
    for (qint64 f = 0; f < wave.frameCount(); ++f) {
        int level = 0;
        for (int c = 0; c < wave.channels; ++c) {
            const unsigned char* s = data + f * wave.blockAlign + c * bytes;
            // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512, on
            // the scale of the signed little-endian 16-bit ones.
            const int v = bytes == 1 ? (s[0] - 128) * 256 : qint16(s[0] | (s[1] << 8));
            level = std::max(level, std::abs(v));
        }
        levels.push_back(level);
    }
    return Audible::in(levels);
}

Player::Player()
{
    auto pulse = std::make_unique<PulseSoundOutput>();
    // Taken before the move, which hands the output to the player.
    output = pulse.get();
    sounds = std::make_unique<SoundPlayer>(std::move(pulse));
}

void Player::play(const BuiltInSound& sound) const
{
    if (sound.link)
        sounds->playLinkSound(sound.name);
    else
        sounds->playResultSound(sound.name);
}

bool recordUntil(const MonitorRecording& rec, std::int64_t frames)
{
    return QTest::qWaitFor([&] { return rec.frames() >= frames; }, 20000);
}

bool readyToHear(const Player& player, const MonitorRecording& rec)
{
    return QTest::qWaitFor([&] { return player.output->ready() && rec.frames() > 0; }, 15000);
}

bool hearACut(const Player& player, const MonitorRecording& rec, CutOff& heard)
{
    const Audible connect = audibleIn(embedded(QStringLiteral(":/sounds/CONNECT.wav")));
    const std::int64_t from = rec.frames();
    player.sounds->playLinkSound("connect");
    if (!recordUntil(rec, from + framesIn(300)))
        return false;
    // Nothing recorded before this point can be the second sound.
    const std::int64_t cut = rec.frames();
    player.sounds->playLinkSound("message");
    // Waits out the whole length of "connect" and 500 ms more, so a first sound that was not cut
    // would show as a long afterCutMs.
    if (!recordUntil(rec, cut + framesIn(connect.ms() + 500)))
        return false;
    // Passing `from` keeps the positions in frames of the whole recording, comparable with `cut`.
    heard.first = Audible::in(rec.levels(from, cut), from);
    heard.firstMs = heard.first.heard() ? (cut - heard.first.first) * 1000.0 / MonitorRecording::Rate : 0;
    const Audible all = Audible::in(rec.levels(from, rec.frames()), from);
    // Negative when the last audible frame came before the cut.
    heard.afterCutMs = (all.last - cut) * 1000.0 / MonitorRecording::Rate;
    return true;
}
