#pragma once

#include "glue/PulseMainLoop.h"
#include "sound/PulseLibrary.h"
#include "sound/SoundOutput.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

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
    ~PulseSoundOutput() override;

    void prepare(const QString& name, const WaveImage& wave) override;
    void start(const QString& name, const WaveImage& wave) override;
    void stop() override;

    // Connected, and every prepared sound has been handed to the server.
    bool ready() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Sound {
        PulseSoundOutput* owner = nullptr;
        QString name;
        WaveImage wave;
        QByteArray sampleName;  // the name in the server's cache, once uploading
        pa_stream* upload = nullptr;
        bool uploaded = false;
    };

    bool openLibrary();  // false, said once, when it cannot be had
    void connectToServer();
    void lost(pa_context* context);  // failed, or the server went away
    void dropContext();
    void retryLater();
    void upload(Sound& sound);
    void abandonUpload(Sound& sound);
    void playWanted();
    void cutOff();
    Sound& remember(const QString& name, const WaveImage& wave);

    static void onContextState(pa_context* context, void* self);
    static void onUploadState(pa_stream* stream, void* sound);
    static void onPlaying(pa_context* context, uint32_t sinkInput, void* self);

    const PulseLibrary* lib_ = nullptr;  // once the first connection is tried
    std::unique_ptr<glue::PulseMainLoop> loop_;
    pa_context* context_ = nullptr;
    std::map<QString, Sound> sounds_;  // nodes stay put: streams point at them

    // Each start or stop is a new request. A sound asked for is wanted
    // until the server is asked to play it, which waits for its upload and
    // for the server's answer to the play before; one play at a time is
    // under way, so that a server that stalls has one sound to cut off when
    // it wakes, not a heap of them. A sound that has waited too long for
    // any of this stays silent.
    struct Request {
        QString name;
        std::uint64_t number = 0;
        QElapsedTimer since;  // from the moment the sound was wanted
    };
    std::uint64_t request_ = 0;
    std::optional<Request> wanted_;
    std::optional<Request> underWay_;  // asked of the server, not yet answered
    std::uint32_t playing_;            // the server's stream of our sound, or none
    bool fresh(const Request& request) const;

    QTimer retry_;
    int retryMs_;
    bool complained_ = false;
};

}  // namespace vexmoor::sound
