#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <vector>

// The desktop's sound stack as Debian's GNOME runs it, of the test's own:
// PipeWire with WirePlumber and its pulse server, one null sink at 48 kHz as
// the default, and a session bus for them, all in a temporary runtime
// directory and with no sound device. Each process dies with the test
// process even when that one is killed outright, and is stopped by its PID.
class PrivatePipeWire {
public:
    static constexpr auto SinkName = "vexmoor_rec";

    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Starts the stack and waits until its pulse server takes connections
    // and the sink is there; false with the reason in error() otherwise.
    bool start();
    void stop();

    // Makes the graph run in cycles of `frames` frames, as a desktop's
    // quiet graph does, and waits until the setting is in force.
    bool forceQuantum(int frames);

    // The address for PULSE_SERVER.
    QByteArray address() const;
    QString error() const { return error_; }
    // The environment a client of this stack needs besides PULSE_SERVER.
    QByteArray runtimeDir() const;
    QByteArray busAddress() const;

private:
    pid_t spawn(const char* program, const QByteArray& log);
    bool run(const QStringList& command, QByteArray* out = nullptr);
    bool fail(const QString& why);

    QTemporaryDir dir_;
    std::vector<pid_t> pids_;  // in the order started
    QString error_;
};
