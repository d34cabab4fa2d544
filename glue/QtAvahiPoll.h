#pragma once

#include <avahi-common/watch.h>

#include <QObject>

namespace vexmoor::glue {

// Avahi's event loop hooks, served by the Qt event loop of the thread that
// owns this object (the UI thread): file descriptors through
// QSocketNotifier, timeouts through QTimer (see LoopEvent). Avahi's client
// library then needs no thread and no loop of its own, and every callback
// runs on the UI thread like any other event.
//
// What Avahi expects, and this keeps:
// - timeouts are absolute wall-clock times (gettimeofday), a null time
//   disables one;
// - a watch callback is told which of IN, OUT, ERR and HUP happened, and
//   watch_get_events() repeats that while the callback runs;
// - a watch or timeout may be updated or freed inside its own callback.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    ~QtAvahiPoll();  // frees what Avahi left behind
    QtAvahiPoll(const QtAvahiPoll&) = delete;
    QtAvahiPoll& operator=(const QtAvahiPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

    // Watches and timeouts Avahi has not freed yet.
    int liveWatches() const { return liveWatches_; }
    int liveTimeouts() const { return liveTimeouts_; }

    // The parent of every watch and timeout.
    QObject* owner() { return &owner_; }
    void counted(int watches, int timeouts)
    {
        liveWatches_ += watches;
        liveTimeouts_ += timeouts;
    }

private:
    AvahiPoll api_{};
    QObject owner_;
    int liveWatches_ = 0;
    int liveTimeouts_ = 0;
};

}  // namespace vexmoor::glue
