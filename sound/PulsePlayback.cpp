#include "sound/PulsePlayback.h"

namespace vexmoor::sound {

namespace {

// A sound that can start only this much after it was wanted no longer
// belongs to its event, and stays silent.
constexpr qint64 LateMs = 300;

void dropOperation(const PulseLibrary& lib, pa_operation* op)
{
    if (op)
        lib.pa_operation_unref(op);
}

}  // namespace

PulsePlayback::PulsePlayback(const PulseConnection& connection, const PulseSampleCache& cache)
    : connection_(connection), cache_(cache)
{
}

void PulsePlayback::want(const QString& name)
{
    wanted_ = Request{name, request_, QElapsedTimer()};
    wanted_->since.start();
}

bool PulsePlayback::fresh(const Request& request) const
{
    return request.number == request_ && request.since.elapsed() <= LateMs;
}

void PulsePlayback::playWanted()
{
    if (!wanted_ || !connection_.ready())
        return;
    if (!fresh(*wanted_)) {
        wanted_.reset();
        return;
    }
    const QByteArray* sample = cache_.uploadedSample(wanted_->name);
    if (!sample || underWay_)
        return;  // again when the upload is done or the server has answered
    const PulseLibrary& lib = connection_.library();
    pa_proplist* props = lib.pa_proplist_new();
    lib.pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    pa_operation* op = lib.pa_context_play_sample_with_proplist(connection_.context(), sample->constData(), nullptr,
                                                                PA_VOLUME_INVALID, props, &PulsePlayback::onPlaying,
                                                                this);
    lib.pa_proplist_free(props);
    if (op) {
        underWay_ = std::move(wanted_);
        lib.pa_operation_unref(op);
    }
    wanted_.reset();
}

void PulsePlayback::onPlaying(pa_context* context, uint32_t sinkInput, void* self)
{
    auto* playback = static_cast<PulsePlayback*>(self);
    if (!playback->underWay_)
        return;
    const Request asked = std::move(*playback->underWay_);
    playback->underWay_.reset();
    // Cut off at once when another sound or a stop was asked for meanwhile,
    // or when a server that stalled would play a sound long after its event.
    if (sinkInput != PA_INVALID_INDEX) {
        if (playback->fresh(asked))
            playback->playing_ = sinkInput;
        else {
            const PulseLibrary& lib = playback->connection_.library();
            dropOperation(lib, lib.pa_context_kill_sink_input(context, sinkInput, nullptr, nullptr));
        }
    }
    playback->playWanted();
}

void PulsePlayback::cutOff()
{
    ++request_;
    wanted_.reset();
    if (playing_ != PA_INVALID_INDEX && connection_.ready()) {
        const PulseLibrary& lib = connection_.library();
        dropOperation(lib, lib.pa_context_kill_sink_input(connection_.context(), playing_, nullptr, nullptr));
    }
    playing_ = PA_INVALID_INDEX;
}

void PulsePlayback::forget()
{
    underWay_.reset();
    playing_ = PA_INVALID_INDEX;
}

}  // namespace vexmoor::sound
