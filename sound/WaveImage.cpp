#include "sound/WaveImage.h"

#include <QtEndian>

namespace vexmoor::sound {

namespace {

quint16 u16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool hasTag(const QByteArray& bytes, qsizetype at, const char* tag)
{
    return bytes.mid(at, 4) == QByteArray::fromRawData(tag, 4);
}

// The fields of a "fmt " chunk of at least 16 bytes starting at `at`.
void readFormat(const QByteArray& bytes, qsizetype at, WaveImage& wave)
{
    wave.formatTag = u16(bytes, at);
    wave.channels = u16(bytes, at + 2);
    wave.sampleRate = u32(bytes, at + 4);
    wave.blockAlign = u16(bytes, at + 12);
    wave.bitsPerSample = u16(bytes, at + 14);
}

bool plausible(const WaveImage& wave)
{
    const bool knownDepth = wave.bitsPerSample == 8 || wave.bitsPerSample == 16
        || wave.bitsPerSample == 24 || wave.bitsPerSample == 32;
    return wave.formatTag == WaveImage::PcmFormat && wave.channels > 0
        && wave.sampleRate > 0 && knownDepth
        && wave.blockAlign == wave.channels * wave.bitsPerSample / 8;
}

struct Span {
    qsizetype at = -1;
    qsizetype size = 0;
};

// Reads the format into `wave` and finds the samples; an empty span when
// the image is not a complete uncompressed PCM image.
Span locate(const QByteArray& image, WaveImage& wave)
{
    if (image.size() < 12 || !hasTag(image, 0, "RIFF") || !hasTag(image, 8, "WAVE"))
        return {};

    // The RIFF size is often wrong in the wild; the chunks themselves decide.
    bool haveFormat = false;
    qsizetype at = 12;
    while (image.size() - at >= 8) {
        const qint64 size = u32(image, at + 4);
        const qsizetype body = at + 8;
        if (size > image.size() - body)
            return {};  // truncated chunk
        if (hasTag(image, at, "fmt ")) {
            if (size < 16)
                return {};
            readFormat(image, body, wave);
            haveFormat = true;
        } else if (hasTag(image, at, "data")) {
            if (!haveFormat || !plausible(wave))
                return {};
            wave.valid = true;
            return {body, static_cast<qsizetype>(size)};
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return {};  // no data chunk
}

}  // namespace

WaveImage WaveImage::parse(const QByteArray& image)
{
    WaveImage wave;
    const Span span = locate(image, wave);
    if (span.at < 0)
        return {};
    wave.samples = image.mid(span.at, span.size);
    return wave;
}

WaveImage WaveImage::view(const QByteArray& image)
{
    WaveImage wave;
    const Span span = locate(image, wave);
    if (span.at < 0)
        return {};
    wave.samples = QByteArray::fromRawData(image.constData() + span.at, span.size);
    return wave;
}

qint64 WaveImage::frameCount() const
{
    return blockAlign == 0 ? 0 : samples.size() / blockAlign;
}

qint64 WaveImage::durationMs() const
{
    return sampleRate == 0 ? 0 : frameCount() * 1000 / sampleRate;
}

}  // namespace vexmoor::sound
