#pragma once

// What the tests that hear the sounds share: a player on the real sound
// path, the audible stretch of a sound file, and waiting on a recording.
#include "MonitorRecording.h"

#include "sound/PulseSoundOutput.h"
#include "sound/SoundPlayer.h"
#include "sound/WaveImage.h"

#include <QString>

#include <cstdint>
#include <memory>

std::int64_t framesIn(double ms);
double msBetween(MonitorRecording::Clock::time_point from, MonitorRecording::Clock::time_point to);

// The six sounds built into the program: the resource, the name the
// player is asked for, and whether it is a link sound (else a result sound).
struct BuiltInSound {
    const char* resource;
    const char* name;
    bool link;
};
extern const BuiltInSound BuiltInSounds[6];

// A sound built into the program, read from its resource.
vexmoor::sound::WaveImage embedded(const QString& resource);
// The audible stretch of a sound file, judged as the recording is.
Audible audibleIn(const vexmoor::sound::WaveImage& wave);

// A player on the real sound path, with a view of its output.
struct Player {
    Player();
    void play(const BuiltInSound& sound) const;
    vexmoor::sound::PulseSoundOutput* output;
    std::unique_ptr<vexmoor::sound::SoundPlayer> sounds;
};

// Keeps the event loop running until `frames` are recorded.
bool recordUntil(const MonitorRecording& rec, std::int64_t frames);
// Keeps the event loop running until the player's sounds are all in the
// server and the recording has begun.
bool readyToHear(const Player& player, const MonitorRecording& rec);

// "connect" played, and "message" asked for once 300 ms of it are
// recorded: the first sound as heard before the second call, and how long
// after that call the recording stays audible. The first sound would go on
// for seconds, so what is heard after the call is the second sound alone.
struct CutOff {
    Audible first;
    double firstMs = 0;     // of the first sound, before the cut
    double afterCutMs = 0;  // from the cut to the end of what is heard
};
bool hearACut(const Player& player, const MonitorRecording& rec, CutOff& heard);
