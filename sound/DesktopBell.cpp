/*
 * Rings pass from the caller to one worker thread through flags under a mutex, so ring() makes no
 * libcanberra call itself. The first ring starts the thread, which opens the library and then
 * sleeps until a ring or the end is flagged. The destructor flags the end, waits a bounded time
 * for the thread to report back, then joins or detaches it. Both sides share ownership of the
 * state, so a detached thread can outlive the bell object.
 */
#include "sound/DesktopBell.h"

#include "sound/CanberraLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vexmoor::sound {

namespace {

// How long the window's end waits for the bell's thread.
constexpr auto EndWait = std::chrono::seconds(1);

}  // namespace

struct DesktopBell::State {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool wanted = false;
    bool stopping = false;
    bool ended = false;
    std::thread thread;

    void run();
};

void DesktopBell::State::run()
{
    std::string why;
    const CanberraLibrary* lib = CanberraLibrary::get(why);
    ca_context* context = nullptr;
    if (!lib)
        std::fprintf(stderr, "vexmoor: no desktop bell (%s)\n", why.c_str());
    else if (lib->ca_context_create(&context) != CA_SUCCESS)
        context = nullptr;
    if (context) {
        // The program's sounds go to the pulse server; so does the bell,
        // never to a sound card of its own.
        lib->ca_context_set_driver(context, "pulse");
        lib->ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Vexmoor", CA_PROP_APPLICATION_ID,
                                     "org.vexmoor.Vexmoor", nullptr);
    }
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return wanted || stopping; });
        // Looked at before the wish, so a ring still pending when the bell is destroyed is
        // dropped.
        if (stopping)
            break;
        wanted = false;
        // Unlocked while playing, or ring() and the destructor would block on a slow server. Three
        // rings made meanwhile leave one flag set, so the loop plays once more.
        guard.unlock();
        if (context) {
            const int result = lib->ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                                    "The game link ended", nullptr);
            if (result != CA_SUCCESS)
                std::fprintf(stderr, "vexmoor: the desktop bell did not ring (%s)\n", lib->ca_strerror(result));
        }
        guard.lock();
    }
    guard.unlock();
    if (context)
        lib->ca_context_destroy(context);
    // Set only once the context is gone, so the destructor's join has next to nothing left to wait
    // for.
    guard.lock();
    ended = true;
    changed.notify_all();
}

DesktopBell::DesktopBell() : state_(std::make_shared<State>()) {}

DesktopBell::~DesktopBell()
{
    std::unique_lock guard(state_->lock);
    if (!state_->started)
        return;
    state_->stopping = true;
    state_->changed.notify_all();
    const bool ended = state_->changed.wait_for(guard, EndWait, [this] { return state_->ended; });
    guard.unlock();
    if (ended)
        state_->thread.join();
    else
        state_->thread.detach();  // it holds the state it needs
}

void DesktopBell::ring()
{
    std::lock_guard guard(state_->lock);
    state_->wanted = true;
    if (!state_->started) {
        state_->started = true;
        std::shared_ptr<State> state = state_;
        state_->thread = std::thread([state] { state->run(); });
    }
    state_->changed.notify_all();
}

}  // namespace vexmoor::sound
