#pragma once

#include <QByteArray>

namespace vexmoor::sound {

// The format and samples of a RIFF WAVE image. Anything that is not a
// complete uncompressed PCM image parses to an invalid result.
struct WaveImage {
    static constexpr quint16 PcmFormat = 1;

    quint16 formatTag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
    quint16 blockAlign = 0;  // bytes per frame, all channels
    QByteArray samples;      // the data chunk

    bool valid = false;

    qint64 frameCount() const;
    qint64 durationMs() const;

    static WaveImage parse(const QByteArray& image);
    // As parse, but the samples are the image's own bytes, not a copy: for
    // an image that lives as long as the program, such as a resource.
    static WaveImage view(const QByteArray& image);
};

}  // namespace vexmoor::sound
