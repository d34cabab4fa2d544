#include "sound/PulseSoundOutput.h"

namespace vexmoor::sound {

namespace {

// Where no window is shown, the first try waits this long.
constexpr int NoWindowMs = 1000;

}  // namespace

std::unique_ptr<SoundOutput> makePulseSoundOutput()
{
    return std::make_unique<PulseSoundOutput>();
}

PulseSoundOutput::PulseSoundOutput(QObject* parent)
    : QObject(parent),
      cache_(connection_, [this] { playback_.playWanted(); }),
      playback_(connection_, cache_),
      connection_([this] { cache_.uploadAll(); },
                  [this] {
                      cache_.forgetUploads();
                      playback_.forget();
                  }),
      // Not before the window's first frame, which would wait for the
      // library and its dozen libraries to be loaded; a sound wanted
      // meanwhile tries at once.
      firstFrame_(NoWindowMs, [this] { connection_.connectToServer(); })
{
}

void PulseSoundOutput::prepare(const QString& name, const WaveImage& wave)
{
    cache_.prepare(name, wave);
}

void PulseSoundOutput::start(const QString& name, const WaveImage& wave)
{
    playback_.cutOff();
    cache_.prepare(name, wave);
    playback_.want(name);
    if (!connection_.hasContext()) {
        // A server that has come back is found at once rather than at the next try.
        firstFrame_.disarm();
        connection_.connectNow();
        return;
    }
    playback_.playWanted();
}

void PulseSoundOutput::stop()
{
    playback_.cutOff();
}

bool PulseSoundOutput::ready() const
{
    return connection_.ready() && cache_.allUploaded();
}

}  // namespace vexmoor::sound
