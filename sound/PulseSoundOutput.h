#pragma once

#include "sound/FirstFrameWait.h"
#include "sound/PulseConnection.h"
#include "sound/PulsePlayback.h"
#include "sound/PulseSampleCache.h"
#include "sound/SoundOutput.h"

#include <QObject>

namespace vexmoor::sound {

// Plays through the desktop's sound server (PulseAudio, or PipeWire's
// server for the same protocol). Every sound is uploaded once into the
// server's sample cache as soon as the server is reached; playing one is
// then a single request, and the server plays it whole. A new sound cuts
// the old one off by ending the old one's stream in the server.
//
// Everything runs on the UI thread through PulseMainLoop and nothing waits:
// the client library is opened and the connection made after the window's
// first frame, a sound asked for while there is no server is simply not
// heard, and a server that vanishes is tried again now and then, and at
// once when a sound is wanted.
class PulseSoundOutput : public QObject, public SoundOutput {
public:
    explicit PulseSoundOutput(QObject* parent = nullptr);

    void prepare(const QString& name, const WaveImage& wave) override;
    void start(const QString& name, const WaveImage& wave) override;
    void stop() override;

    // Connected, and every prepared sound has been handed to the server.
    bool ready() const;

private:
    PulseSampleCache cache_;
    PulsePlayback playback_;
    // After the cache and the playback, so that it goes first: its context
    // is let go of with what hangs on it.
    PulseConnection connection_;
    FirstFrameWait firstFrame_;
};

}  // namespace vexmoor::sound
