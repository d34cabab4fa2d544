#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A sound server of the test's own: PulseAudio with one null sink, reached
// through a unix socket in a temporary directory, with no configuration
// files, no session bus and no sound device. It dies with the test process
// even when that one is killed outright, and is stopped by its PID.
class PrivateSoundServer {
public:
    static constexpr auto SinkName = "vexmoor_rec";

    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server and waits until it takes connections; false with
    // the reason in error() when it would not come up.
    bool start();
    void stop();
    void pause();   // the server stops answering, its socket stays
    void resume();

    bool running() const { return pid_ > 0; }
    // The address for PULSE_SERVER: the same across a stop and a start.
    QByteArray address() const;
    QString error() const { return error_; }

private:
    QTemporaryDir dir_;
    pid_t pid_ = -1;
    QString error_;
};
