#pragma once

#include "lan/AvahiInbox.h"
#include "lan/AvahiLibrary.h"
#include "lan/AvahiSession.h"
#include "lan/Discovery.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vexmoor::lan {

// The thread that every call into libavahi-client is made on: it runs an
// AvahiSession under Avahi's simple poll, and the window's wishes reach it
// through an AvahiInbox, which it watches beside the daemon's connection.
//
// Why a simple poll on a thread of our own, and not libavahi-common's
// threaded poll: that one ends only through avahi_threaded_poll_stop() on
// another thread, which takes the lock its loop holds across every
// callback (and so across every round trip to the daemon) and then joins
// the loop: with a daemon that hangs, whoever ends it would hang too. Ours
// frees the client and ends by itself, and its owner waits only as long as
// it chooses.
class AvahiThread {
public:
    // The most the destructor waits for the thread to free the client: a
    // daemon that answers takes milliseconds.
    static constexpr std::chrono::milliseconds kEndWait{2000};

    AvahiThread(const AvahiLibrary& lib, InstanceNaming naming, std::shared_ptr<AvahiReports> reports);
    // Asks the thread to free the client and end, and waits for it at most
    // kEndWait. A daemon that hangs keeps the thread longer: it ends by
    // itself later with everything it touches held by a shared_ptr, and
    // reports to no one once its reports have been silenced. Should the
    // program end first, the daemon drops this copy's announcement as soon
    // as it sees the connection gone.
    ~AvahiThread();
    AvahiThread(const AvahiThread&) = delete;
    AvahiThread& operator=(const AvahiThread&) = delete;

    // Changes what is wanted (any thread, without waiting for this one).
    void want(const std::function<void(Wanted&)>& edit);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace vexmoor::lan
