#pragma once

#include "sound/WaveImage.h"

#include <QString>

#include <memory>

namespace vexmoor::sound {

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

// The program's output: the desktop's sound server (PulseSoundOutput),
// silent while there is none.
std::unique_ptr<SoundOutput> makePulseSoundOutput();

}  // namespace vexmoor::sound
