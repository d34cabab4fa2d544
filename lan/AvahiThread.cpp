#include "lan/AvahiThread.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace vexmoor::lan {

namespace {

// While resolvers wait to be opened, the loop only glances at the daemon's
// connection and the inbox before the next few open.
constexpr int kGlanceMs = 1;

// What the inbox's watch hands on to the session.
struct Inbox {
    AvahiInbox& inbox;
    AvahiSession& session;
    bool ending = false;

    static void woken(AvahiWatch*, int, AvahiWatchEvent, void* data)
    {
        auto* self = static_cast<Inbox*>(data);
        const Wanted wanted = self->inbox.take();
        if (wanted.end)
            self->ending = true;  // the session's end frees it all, withdrawing the announcement
        else
            self->session.want(wanted);
    }
};

}  // namespace

// Everything the thread touches, held by the thread as long as it runs.
struct AvahiThread::Shared {
    Shared(const AvahiLibrary& lib, InstanceNaming naming, std::shared_ptr<AvahiReports> reports)
        : lib(lib), naming(std::move(naming)), reports(std::move(reports))
    {
    }

    const AvahiLibrary& lib;
    const InstanceNaming naming;
    const std::shared_ptr<AvahiReports> reports;
    AvahiInbox inbox;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void run()
    {
        // Signals are the main thread's business.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);

        AvahiSimplePoll* simple = lib.avahi_simple_poll_new();
        if (simple && inbox.ok())
            loop(simple);
        else
            reportNoSearch("no event loop for the Avahi client");
        if (simple)
            lib.avahi_simple_poll_free(simple);

        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    }

    void loop(AvahiSimplePoll* simple)
    {
        const AvahiPoll* poll = lib.avahi_simple_poll_get(simple);
        AvahiSession session(lib, poll, naming, *reports);
        Inbox woken{inbox, session};
        AvahiWatch* watch = poll->watch_new(poll, inbox.fd(), AVAHI_WATCH_IN, &Inbox::woken, &woken);
        while (!woken.ending) {
            // One event per turn: a message from the daemon, the inbox or
            // a timeout.
            if (lib.avahi_simple_poll_iterate(simple, session.busy() ? kGlanceMs : -1) != 0 && errno != EINTR)
                break;
            session.afterTurn();
        }
        poll->watch_free(watch);
    }
};

AvahiThread::AvahiThread(const AvahiLibrary& lib, InstanceNaming naming,
                         std::shared_ptr<AvahiReports> reports)
    : shared_(std::make_shared<Shared>(lib, std::move(naming), std::move(reports)))
{
    thread_ = std::thread([shared = shared_] { shared->run(); });
}

AvahiThread::~AvahiThread()
{
    shared_->inbox.change([](Wanted& wanted) { wanted.end = true; });
    bool done = false;
    {
        std::unique_lock lock(shared_->mutex);
        done = shared_->finished.wait_for(lock, kEndWait, [this] { return shared_->done; });
    }
    if (done)
        thread_.join();
    else
        thread_.detach();  // a daemon that hangs: the thread ends by itself later
}

void AvahiThread::want(const std::function<void(Wanted&)>& edit) { shared_->inbox.change(edit); }

}  // namespace vexmoor::lan
