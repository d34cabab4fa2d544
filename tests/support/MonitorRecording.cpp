/*
 * Reads a sink's monitor through PulseAudio's blocking simple API and answers what was heard and
 * when. The constructor starts the reading thread only if the stream opened, and run() then
 * appends blocks until a read fails or the destructor stops it. Samples and block stamps grow
 * together under one lock, which the query methods take too. Positions are in frames of two
 * samples, one per channel.
 */
#include "MonitorRecording.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdlib>

MonitorRecording::MonitorRecording(const QByteArray& server, const char* sink)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
    // Small fragments: each block is handed over as soon as it is played.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    // In bytes: 220 frames of two 2-byte samples make 880.
    attr.fragsize = BlockFrames * 4;
    int error = 0;
    const QByteArray device = QByteArray(sink) + ".monitor";
    stream_ = pa_simple_new(server.constData(), "vexmoor-tests", PA_STREAM_RECORD,
                            device.constData(), "monitor", &format, nullptr, &attr, &error);
    if (!stream_) {
        error_ = pa_strerror(error);
        return;
    }
    ok_ = true;
    thread_ = std::thread([this] { run(); });
}

MonitorRecording::~MonitorRecording()
{
    stopping_ = true;
    // The thread may still be inside a read on the stream, so it has to end before the stream is
    // freed.
    if (thread_.joinable())
        thread_.join();
    if (stream_)
        pa_simple_free(static_cast<pa_simple*>(stream_));
}

void MonitorRecording::run()
{
    std::vector<std::int16_t> block(BlockFrames * 2);
    while (!stopping_) {
        int error = 0;
        if (pa_simple_read(static_cast<pa_simple*>(stream_), block.data(),
                           block.size() * sizeof block[0], &error) < 0)
            return;  // the server went away: the recording ends here
        // Stamped before taking the lock, so a query holding it cannot make the block look late.
        const auto now = Clock::now();
        std::lock_guard guard(lock_);
        samples_.insert(samples_.end(), block.begin(), block.end());
        blocks_.push_back({std::int64_t(samples_.size() / 2), now});
    }
}

std::int64_t MonitorRecording::frames() const
{
    std::lock_guard guard(lock_);
    return std::int64_t(samples_.size() / 2);
}

std::vector<int> MonitorRecording::levels(std::int64_t from, std::int64_t to) const
{
    std::lock_guard guard(lock_);
    to = std::min<std::int64_t>(to, samples_.size() / 2);
    std::vector<int> out;
    for (std::int64_t f = std::max<std::int64_t>(from, 0); f < to; ++f)
        out.push_back(std::max(std::abs(int(samples_[2 * f])), std::abs(int(samples_[2 * f + 1]))));
    return out;
}

MonitorRecording::Clock::time_point MonitorRecording::heardBy(std::int64_t frame) const
{
    std::lock_guard guard(lock_);
    // `end` is exclusive: the first block ends at 220 and holds frames 0 to 219, so frame 220
    // belongs to the second. A frame not yet recorded gives the latest possible time.
    for (const Block& b : blocks_)
        if (b.end > frame)
            return b.arrived;
    return Clock::time_point::max();
}

Audible Audible::in(const std::vector<int>& levels, std::int64_t offset)
{
    Audible a;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] > Threshold) {
            if (a.first < 0)
                a.first = offset + std::int64_t(i);
            a.last = offset + std::int64_t(i);
        }
    }
    return a;
}
