#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Records what a sink plays, from its monitor, as 16-bit stereo at
// 44 100 Hz, on a thread of its own so that a busy UI thread cannot hold
// it up. Every few milliseconds of sound arrive as one block, stamped with
// the clock when it arrived; a sample cannot have been played later than
// its block arrived, which ties the recording's timeline to the clock.
class MonitorRecording {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Rate = 44100;
    static constexpr int BlockFrames = 220;  // 5 ms

    // Starts recording `sink`'s monitor on the server at `server`.
    MonitorRecording(const QByteArray& server, const char* sink);
    ~MonitorRecording();

    bool ok() const { return ok_; }
    QByteArray error() const { return error_; }
    std::int64_t frames() const;  // recorded so far

    // The loudest channel of each frame in [from, to).
    std::vector<int> levels(std::int64_t from, std::int64_t to) const;
    // When the block holding `frame` reached the test: the server had
    // played the frame by then (a sink plays a little ahead of the clock,
    // so no earlier bound holds).
    Clock::time_point heardBy(std::int64_t frame) const;

private:
    void run();

    struct Block {
        std::int64_t end;  // frames recorded up to and with this block
        Clock::time_point arrived;
    };

    void* stream_ = nullptr;
    bool ok_ = false;
    QByteArray error_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::vector<std::int16_t> samples_;  // interleaved, two channels
    std::vector<Block> blocks_;
    std::thread thread_;
};

// Where sound is heard in a stretch of levels: the first and last frame
// louder than the threshold, or -1 when none is.
struct Audible {
    static constexpr int Threshold = 328;  // -40 dB below full scale

    std::int64_t first = -1;
    std::int64_t last = -1;

    static Audible in(const std::vector<int>& levels, std::int64_t offset = 0);
    bool heard() const { return first >= 0; }
    double ms(int rate = MonitorRecording::Rate) const
    {
        return heard() ? (last - first + 1) * 1000.0 / rate : 0.0;
    }
};
