#include "sound/PulseSampleCache.h"

#include <algorithm>

namespace vexmoor::sound {

namespace {

// PipeWire's pulse server plays a cached sample in whole cycles of its
// graph and drops the last, shorter one: at the usual 1024 frames "message"
// lost its last 7 ms and "disconnect" 15 ms, each with a click, and at 2048
// frames more. A cycle is at most 8192 frames (the graph's quantum limit),
// 186 ms at 44.1 kHz, the lowest rate a desktop runs it at. So each sound
// goes into the cache with that much silence after it: what the server
// drops is silence, and nothing is heard longer. PulseAudio plays the
// silence too, unheard; a new sound cuts it off as it would the sound.
constexpr qint64 TailFrames = 8192;
constexpr qint64 TailRate = 44100;

qint64 tailFrames(const WaveImage& wave)
{
    return (TailFrames * wave.sampleRate + TailRate - 1) / TailRate;
}

// What goes into the cache: the samples, then this silence. The samples
// are written from the sound itself, so no copy of them is made here.
qint64 soundBytes(const WaveImage& wave) { return wave.frameCount() * wave.blockAlign; }

QByteArray silentTail(const WaveImage& wave)
{
    return QByteArray(tailFrames(wave) * wave.blockAlign,
                      wave.bitsPerSample == 8 ? char(0x80) : char(0));  // 8-bit PCM is unsigned
}

pa_sample_format_t sampleFormat(const WaveImage& wave)
{
    switch (wave.bitsPerSample) {
    case 8: return PA_SAMPLE_U8;  // 8-bit PCM is unsigned, wider PCM signed
    case 16: return PA_SAMPLE_S16LE;
    case 24: return PA_SAMPLE_S24LE;
    case 32: return PA_SAMPLE_S32LE;
    default: return PA_SAMPLE_INVALID;
    }
}

// Copies of the program share the server's cache; the name carries the
// samples' checksum and the silence after them, so that copies of
// different versions never play each other's sounds.
QByteArray cacheName(const QString& name, const WaveImage& wave)
{
    return QStringLiteral("vexmoor-%1-%2-%3")
        .arg(name)
        .arg(qChecksum(QByteArrayView(wave.samples.constData(), soundBytes(wave))), 4, 16, QLatin1Char('0'))
        .arg(tailFrames(wave))
        .toUtf8();
}

}  // namespace

PulseSampleCache::PulseSampleCache(const PulseConnection& connection, std::function<void()> uploaded)
    : connection_(connection), uploaded_(std::move(uploaded))
{
}

void PulseSampleCache::prepare(const QString& name, const WaveImage& wave)
{
    Sound& sound = sounds_[name];
    const bool same = sound.owner && sound.wave.samples == wave.samples
        && sound.wave.sampleRate == wave.sampleRate && sound.wave.channels == wave.channels
        && sound.wave.bitsPerSample == wave.bitsPerSample;
    if (!same) {
        // New, or other samples under an old name: the server needs them.
        abandonUpload(sound);
        sound = Sound{this, name, wave, {}, nullptr, false};
    }
    if (connection_.ready())
        upload(sound);
}

void PulseSampleCache::uploadAll()
{
    for (auto& [name, sound] : sounds_)
        upload(sound);
}

void PulseSampleCache::forgetUploads()
{
    for (auto& [name, sound] : sounds_) {
        abandonUpload(sound);
        // A server that comes back may be a new one with an empty cache.
        sound.uploaded = false;
    }
}

bool PulseSampleCache::allUploaded() const
{
    return std::all_of(sounds_.begin(), sounds_.end(),
                       [](const auto& entry) { return entry.second.uploaded; });
}

const QByteArray* PulseSampleCache::uploadedSample(const QString& name) const
{
    const auto found = sounds_.find(name);
    if (found == sounds_.end() || !found->second.uploaded)
        return nullptr;
    return &found->second.sampleName;
}

void PulseSampleCache::abandonUpload(Sound& sound)
{
    if (!sound.upload)
        return;
    const PulseLibrary& lib = connection_.library();
    lib.pa_stream_set_state_callback(sound.upload, nullptr, nullptr);
    lib.pa_stream_disconnect(sound.upload);
    lib.pa_stream_unref(sound.upload);
    sound.upload = nullptr;
}

void PulseSampleCache::upload(Sound& sound)
{
    if (sound.upload || sound.uploaded)
        return;
    const PulseLibrary& lib = connection_.library();
    const WaveImage& wave = sound.wave;
    const pa_sample_spec format{sampleFormat(wave), wave.sampleRate, quint8(wave.channels)};
    if (wave.channels > PA_CHANNELS_MAX || !lib.pa_sample_spec_valid(&format) || wave.frameCount() == 0)
        return;  // the server cannot hold it: never heard, like an absent sound
    // Named here, not when first told of: the checksum reads every sample,
    // which need not be touched before there is a server to hear them.
    if (sound.sampleName.isEmpty())
        sound.sampleName = cacheName(sound.name, wave);
    sound.upload = lib.pa_stream_new(connection_.context(), sound.sampleName.constData(), &format, nullptr);
    if (sound.upload) {
        lib.pa_stream_set_state_callback(sound.upload, &PulseSampleCache::onUploadState, &sound);
        const qint64 bytes = soundBytes(wave) + tailFrames(wave) * wave.blockAlign;
        if (lib.pa_stream_connect_upload(sound.upload, size_t(bytes)) < 0) {
            lib.pa_stream_set_state_callback(sound.upload, nullptr, nullptr);
            lib.pa_stream_unref(sound.upload);
            sound.upload = nullptr;
        }
    }
}

void PulseSampleCache::onUploadState(pa_stream* stream, void* data)
{
    auto& sound = *static_cast<Sound*>(data);
    const PulseLibrary& lib = sound.owner->connection_.library();
    switch (lib.pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        // Copied by the library: no free function.
        lib.pa_stream_write(stream, sound.wave.samples.constData(), size_t(soundBytes(sound.wave)), nullptr, 0,
                            PA_SEEK_RELATIVE);
        const QByteArray tail = silentTail(sound.wave);
        lib.pa_stream_write(stream, tail.constData(), size_t(tail.size()), nullptr, 0, PA_SEEK_RELATIVE);
        lib.pa_stream_finish_upload(stream);
        // The server takes requests in order: a play asked for from here on
        // finds the whole sound in its cache.
        sound.uploaded = true;
        sound.owner->uploaded_();
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The library holds the stream for the length of this call.
        lib.pa_stream_set_state_callback(stream, nullptr, nullptr);
        lib.pa_stream_unref(stream);
        sound.upload = nullptr;
        break;
    default:
        break;
    }
}

}  // namespace vexmoor::sound
