#pragma once

#include <pulse/mainloop-api.h>

#include <QObject>

namespace vexmoor::glue {

// The sound server's client library run by the UI thread's own event loop:
// its sockets are watched by socket notifiers and its timers are Qt timers
// (see LoopEvent). So every callback of the library runs on the UI thread,
// between window events, and no call into it waits: the library only ever
// reads and writes when a notifier says the socket is ready. There is no
// second thread to own the connection or to lock against.
class PulseMainLoop {
public:
    PulseMainLoop();
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop&) = delete;
    PulseMainLoop& operator=(const PulseMainLoop&) = delete;

    pa_mainloop_api* api() { return &api_; }

private:
    pa_mainloop_api api_{};
    // Parent of every watch and timer the library asks for, so that none
    // outlives the loop even when the library freed it from its own callback.
    QObject events_;
};

}  // namespace vexmoor::glue
