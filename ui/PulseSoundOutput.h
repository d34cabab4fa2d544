#pragma once

#include "ui/PulseMainLoop.h"
#include "ui/SoundPlayer.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace vexmoor::ui {

// Plays through the desktop's sound server (PulseAudio, or PipeWire's
// server for the same protocol). Every sound is uploaded once into the
// server's sample cache as soon as the server is reached; playing one is
// then a single request, and the server plays it whole. A new sound cuts
// the old one off by ending the old one's stream in the server.
//
// Everything runs on the UI thread through PulseMainLoop and nothing waits:
// the connection is made after the constructor returns, a sound asked for
// while there is no server is simply not heard, and a server that vanishes
// is tried again now and then, and at once when a sound is wanted.
class PulseSoundOutput : public QObject, public SoundOutput {
public:
    explicit PulseSoundOutput(QObject* parent = nullptr);
    ~PulseSoundOutput() override;

    void prepare(const QString& name, const WaveImage& wave) override;
    void start(const QString& name, const WaveImage& wave) override;
    void stop() override;

    // Connected, and every prepared sound has been handed to the server.
    bool ready() const;

private:
    struct Sound {
        PulseSoundOutput* owner = nullptr;
        WaveImage wave;
        QByteArray sampleName;  // the name in the server's cache
        pa_stream* upload = nullptr;
        bool uploaded = false;
    };

    void connectToServer();
    void dropContext();
    void retryLater();
    void upload(Sound& sound);
    void abandonUpload(Sound& sound);
    void play(Sound& sound);
    void cutOff();
    Sound& remember(const QString& name, const WaveImage& wave);

    static void onContextState(pa_context* context, void* self);
    static void onUploadState(pa_stream* stream, void* sound);
    static void onPlaying(pa_context* context, uint32_t sinkInput, void* self);

    std::unique_ptr<PulseMainLoop> loop_;
    pa_context* context_ = nullptr;
    std::map<QString, Sound> sounds_;  // nodes stay put: streams point at them

    // Each start or stop is a new request; the server's answers to play
    // requests arrive in the order asked, each with its request number.
    std::uint64_t request_ = 0;
    std::deque<std::uint64_t> playsAsked_;
    std::uint32_t playing_;  // the server's stream of our sound, or none

    QString waiting_;  // wanted before it was in the server
    QElapsedTimer waitingSince_;

    QTimer retry_;
    int retryMs_;
    bool complained_ = false;
};

}  // namespace vexmoor::ui
