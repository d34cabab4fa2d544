#pragma once

#include "sound/PulseConnection.h"
#include "sound/PulseSampleCache.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <optional>

namespace vexmoor::sound {

// Playing a sound from the server's cache, one request, and cutting it off
// by ending the server's stream of it.
//
// Each start or stop is a new request. A sound asked for is wanted until
// the server is asked to play it, which waits for its upload and for the
// server's answer to the play before; one play at a time is under way, so
// that a server that stalls has one sound to cut off when it wakes, not a
// heap of them. A sound that has waited too long for any of this stays
// silent.
class PulsePlayback {
public:
    PulsePlayback(const PulseConnection& connection, const PulseSampleCache& cache);
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Wants `name` played from now on; playWanted() asks for it.
    void want(const QString& name);
    // Asks the server to play the sound wanted, if it can be now.
    void playWanted();
    // Cuts off the sound that plays, and forgets the one wanted.
    void cutOff();
    // The context is about to go, and with it every stream in the server.
    void forget();

private:
    struct Request {
        QString name;
        std::uint64_t number = 0;
        QElapsedTimer since;  // from the moment the sound was wanted
    };
    bool fresh(const Request& request) const;

    static void onPlaying(pa_context* context, uint32_t sinkInput, void* self);

    const PulseConnection& connection_;
    const PulseSampleCache& cache_;
    std::uint64_t request_ = 0;
    std::optional<Request> wanted_;
    std::optional<Request> underWay_;            // asked of the server, not yet answered
    std::uint32_t playing_ = PA_INVALID_INDEX;  // the server's stream of our sound, or none
};

}  // namespace vexmoor::sound
