#pragma once

#include "net/Socket.h"

namespace vexmoor::link {

// A flag another thread can raise to end a poll() at once (an eventfd).
class Wakeup {
public:
    Wakeup();
    void notify();   // any thread
    void drain();    // the waiting thread, once woken
    int fd() const { return fd_.fd(); }

private:
    net::Socket fd_;
};

}  // namespace vexmoor::link
