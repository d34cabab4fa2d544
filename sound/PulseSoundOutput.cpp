#include "sound/PulseSoundOutput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <QtGlobal>

#include <algorithm>
#include <string>

namespace vexmoor::sound {

namespace {

// A missing server is looked for again soon at first, then ever more
// rarely: a machine without one should not wake an idle copy every half
// minute for nothing. A sound that is wanted looks at once anyway.
constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 5 * 60 * 1000;
// A sound that can start only this much after it was wanted no longer
// belongs to its event, and stays silent.
constexpr qint64 LateMs = 300;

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
// content's checksum, so that copies of different versions never play each
// other's sounds.
QByteArray cacheName(const QString& name, const WaveImage& wave)
{
    return QStringLiteral("vexmoor-%1-%2")
        .arg(name)
        .arg(qChecksum(QByteArrayView(wave.samples)), 4, 16, QLatin1Char('0'))
        .toUtf8();
}

void dropOperation(const PulseLibrary& lib, pa_operation* op)
{
    if (op)
        lib.pa_operation_unref(op);
}

}  // namespace

std::unique_ptr<SoundOutput> makePulseSoundOutput()
{
    return std::make_unique<PulseSoundOutput>();
}

PulseSoundOutput::PulseSoundOutput(QObject* parent)
    : QObject(parent),
      loop_(std::make_unique<glue::PulseMainLoop>()),
      playing_(PA_INVALID_INDEX),
      retryMs_(FirstRetryMs)
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &PulseSoundOutput::connectToServer);
    // Not before the window's first frame, which would wait for the library
    // and its dozen libraries to be loaded. A zero timer alone fires before
    // it: on X the window is first exposed a round trip after the event
    // loop starts. So the first try waits for a window to be shown, or a
    // second where none is; a sound wanted meanwhile tries at once.
    retry_.start(FirstRetryMs);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PulseSoundOutput::~PulseSoundOutput()
{
    dropContext();
}

bool PulseSoundOutput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched->isWindowType()
        && static_cast<QWindow*>(watched)->isExposed()) {
        QCoreApplication::instance()->removeEventFilter(this);
        // The window paints its frame while it handles this event; the
        // zero timer fires after that. Unless a sound has tried already.
        if (!lib_ && retry_.isActive())
            retry_.start(0);
    }
    return false;
}

void PulseSoundOutput::prepare(const QString& name, const WaveImage& wave)
{
    Sound& sound = remember(name, wave);
    if (context_ && lib_->pa_context_get_state(context_) == PA_CONTEXT_READY && !sound.uploaded)
        upload(sound);
}

void PulseSoundOutput::start(const QString& name, const WaveImage& wave)
{
    cutOff();
    Sound& sound = remember(name, wave);
    wanted_ = Request{name, request_, QElapsedTimer()};
    wanted_->since.start();
    if (!context_) {
        // A server that has come back is found at once rather than at the next try.
        retry_.stop();
        connectToServer();
        return;
    }
    if (lib_->pa_context_get_state(context_) == PA_CONTEXT_READY)
        upload(sound);
    playWanted();
}

void PulseSoundOutput::stop()
{
    cutOff();
}

bool PulseSoundOutput::ready() const
{
    if (!context_ || lib_->pa_context_get_state(context_) != PA_CONTEXT_READY)
        return false;
    return std::all_of(sounds_.begin(), sounds_.end(),
                       [](const auto& entry) { return entry.second.uploaded; });
}

PulseSoundOutput::Sound& PulseSoundOutput::remember(const QString& name, const WaveImage& wave)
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
    return sound;
}

void PulseSoundOutput::connectToServer()
{
    if (context_ || !openLibrary())
        return;
    pa_proplist* props = lib_->pa_proplist_new();
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vexmoor");
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "org.vexmoor.Vexmoor");
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "vexmoor");
    context_ = lib_->pa_context_new_with_proplist(loop_->api(), "Vexmoor", props);
    lib_->pa_proplist_free(props);
    if (!context_) {
        retryLater();
        return;
    }
    lib_->pa_context_set_state_callback(context_, &PulseSoundOutput::onContextState, this);
    // No autospawn: starting a server would wait for it on this thread.
    if (lib_->pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        lost(context_);
}

bool PulseSoundOutput::openLibrary()
{
    if (lib_)
        return true;
    // Whether a window was shown first or not, no longer watched for.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // Here and not before: the first connection is made after the window's
    // first frame, and the library is only needed for it.
    std::string why;
    lib_ = PulseLibrary::get(why);
    if (!lib_ && !complained_) {
        // The one line the program writes about sound; without the library
        // there is nothing to try again.
        qWarning("vexmoor: no sound server library (%s); playing without sound", why.c_str());
        complained_ = true;
    }
    return lib_;
}

void PulseSoundOutput::lost(pa_context* context)
{
    if (!complained_) {
        // The one line the program writes about sound.
        qWarning("vexmoor: no sound server (%s); playing without sound until one appears",
                 lib_->pa_strerror(lib_->pa_context_errno(context)));
        complained_ = true;
    }
    // The library may still be inside this context; let go of it later.
    lib_->pa_context_set_state_callback(context, nullptr, nullptr);
    QMetaObject::invokeMethod(this, [this] {
        dropContext();
        retryLater();
    }, Qt::QueuedConnection);
}

void PulseSoundOutput::onContextState(pa_context* context, void* self)
{
    auto* out = static_cast<PulseSoundOutput*>(self);
    switch (out->lib_->pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        out->retryMs_ = FirstRetryMs;
        for (auto& [name, sound] : out->sounds_)
            out->upload(sound);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        out->lost(context);
        break;
    default:
        break;
    }
}

void PulseSoundOutput::dropContext()
{
    for (auto& [name, sound] : sounds_) {
        abandonUpload(sound);
        // A server that comes back may be a new one with an empty cache.
        sound.uploaded = false;
    }
    if (context_) {
        lib_->pa_context_set_state_callback(context_, nullptr, nullptr);
        lib_->pa_context_disconnect(context_);
        lib_->pa_context_unref(context_);
        context_ = nullptr;
    }
    underWay_.reset();
    playing_ = PA_INVALID_INDEX;
}

void PulseSoundOutput::retryLater()
{
    if (context_ || retry_.isActive())
        return;
    retry_.start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, LastRetryMs);
}

void PulseSoundOutput::abandonUpload(Sound& sound)
{
    if (!sound.upload)
        return;
    lib_->pa_stream_set_state_callback(sound.upload, nullptr, nullptr);
    lib_->pa_stream_disconnect(sound.upload);
    lib_->pa_stream_unref(sound.upload);
    sound.upload = nullptr;
}

void PulseSoundOutput::upload(Sound& sound)
{
    if (sound.upload || sound.uploaded)
        return;
    const WaveImage& wave = sound.wave;
    const pa_sample_spec format{sampleFormat(wave), wave.sampleRate, quint8(wave.channels)};
    const size_t bytes = size_t(wave.frameCount()) * wave.blockAlign;
    if (wave.channels > PA_CHANNELS_MAX || !lib_->pa_sample_spec_valid(&format) || bytes == 0)
        return;  // the server cannot hold it: never heard, like an absent sound
    // Named here, not when first told of: the checksum reads every sample,
    // which need not be touched before there is a server to hear them.
    if (sound.sampleName.isEmpty())
        sound.sampleName = cacheName(sound.name, wave);
    sound.upload = lib_->pa_stream_new(context_, sound.sampleName.constData(), &format, nullptr);
    if (!sound.upload)
        return;
    lib_->pa_stream_set_state_callback(sound.upload, &PulseSoundOutput::onUploadState, &sound);
    if (lib_->pa_stream_connect_upload(sound.upload, bytes) < 0) {
        lib_->pa_stream_set_state_callback(sound.upload, nullptr, nullptr);
        lib_->pa_stream_unref(sound.upload);
        sound.upload = nullptr;
    }
}

void PulseSoundOutput::onUploadState(pa_stream* stream, void* data)
{
    auto& sound = *static_cast<Sound*>(data);
    const PulseLibrary& lib = *sound.owner->lib_;
    switch (lib.pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        const size_t bytes = size_t(sound.wave.frameCount()) * sound.wave.blockAlign;
        lib.pa_stream_write(stream, sound.wave.samples.constData(), bytes, nullptr, 0,
                            PA_SEEK_RELATIVE);
        lib.pa_stream_finish_upload(stream);
        // The server takes requests in order: a play asked for from here on
        // finds the whole sound in its cache.
        sound.uploaded = true;
        sound.owner->playWanted();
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

bool PulseSoundOutput::fresh(const Request& request) const
{
    return request.number == request_ && request.since.elapsed() <= LateMs;
}

void PulseSoundOutput::playWanted()
{
    if (!wanted_ || !context_ || lib_->pa_context_get_state(context_) != PA_CONTEXT_READY)
        return;
    if (!fresh(*wanted_)) {
        wanted_.reset();
        return;
    }
    const auto found = sounds_.find(wanted_->name);
    if (found == sounds_.end() || !found->second.uploaded || underWay_)
        return;  // again when the upload is done or the server has answered
    pa_proplist* props = lib_->pa_proplist_new();
    lib_->pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    pa_operation* op = lib_->pa_context_play_sample_with_proplist(
        context_, found->second.sampleName.constData(), nullptr, PA_VOLUME_INVALID, props,
        &PulseSoundOutput::onPlaying, this);
    lib_->pa_proplist_free(props);
    if (op) {
        underWay_ = std::move(wanted_);
        lib_->pa_operation_unref(op);
    }
    wanted_.reset();
}

void PulseSoundOutput::onPlaying(pa_context* context, uint32_t sinkInput, void* self)
{
    auto* out = static_cast<PulseSoundOutput*>(self);
    if (!out->underWay_)
        return;
    const Request asked = std::move(*out->underWay_);
    out->underWay_.reset();
    // Cut off at once when another sound or a stop was asked for meanwhile,
    // or when a server that stalled would play a sound long after its event.
    if (sinkInput != PA_INVALID_INDEX) {
        if (out->fresh(asked))
            out->playing_ = sinkInput;
        else
            dropOperation(*out->lib_, out->lib_->pa_context_kill_sink_input(context, sinkInput,
                                                                            nullptr, nullptr));
    }
    out->playWanted();
}

void PulseSoundOutput::cutOff()
{
    ++request_;
    wanted_.reset();
    if (playing_ != PA_INVALID_INDEX && context_
        && lib_->pa_context_get_state(context_) == PA_CONTEXT_READY)
        dropOperation(*lib_, lib_->pa_context_kill_sink_input(context_, playing_, nullptr, nullptr));
    playing_ = PA_INVALID_INDEX;
}

}  // namespace vexmoor::sound
