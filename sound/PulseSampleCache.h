#pragma once

#include "sound/PulseConnection.h"
#include "sound/WaveImage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

namespace vexmoor::sound {

// The sounds this copy plays, each uploaded once into the server's sample
// cache while connected, and again into a server reached anew (it may be
// a new one with an empty cache). `uploaded` is called each time one is
// there to be played.
class PulseSampleCache {
public:
    PulseSampleCache(const PulseConnection& connection, std::function<void()> uploaded);
    PulseSampleCache(const PulseSampleCache&) = delete;
    PulseSampleCache& operator=(const PulseSampleCache&) = delete;

    // Remembers a sound (anew where the samples under its name changed),
    // and uploads it at once when connected.
    void prepare(const QString& name, const WaveImage& wave);
    // The context is ready: every sound goes up.
    void uploadAll();
    // The context is about to go: uploads under way are given up, and none
    // is taken to be in the server any more.
    void forgetUploads();

    bool allUploaded() const;
    // The sound's name in the server's cache, or nullptr until it is there.
    const QByteArray* uploadedSample(const QString& name) const;

private:
    struct Sound {
        PulseSampleCache* owner = nullptr;
        QString name;
        WaveImage wave;
        QByteArray sampleName;  // the name in the server's cache, once uploading
        pa_stream* upload = nullptr;
        bool uploaded = false;
    };

    void upload(Sound& sound);
    void abandonUpload(Sound& sound);

    static void onUploadState(pa_stream* stream, void* sound);

    const PulseConnection& connection_;
    const std::function<void()> uploaded_;
    std::map<QString, Sound> sounds_;  // nodes stay put: streams point at them
};

}  // namespace vexmoor::sound
