#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vexmoor::lan {

// This copy's announcement as the window wants it.
struct Offer {
    std::string owner;
    std::uint16_t port = 0;
    bool playing = false;
    bool operator==(const Offer&) const = default;
};

// What the UI thread wants of the Avahi thread, as a state rather than a
// list of steps: the Avahi thread brings itself up to date with the latest
// one whenever it gets to it, so wishes that pile up while the daemon
// keeps it waiting cost nothing and are carried out once.
struct Wanted {
    std::optional<Offer> announce;  // withdrawn when empty
    std::uint64_t browse = 0;       // the number of the browse wanted, 0 for none
    bool end = false;               // free everything and end the thread
};

// Where the UI thread leaves what it wants, and the descriptor (an
// eventfd) that wakes the Avahi thread's loop for it. Its lock is held
// only to copy a `Wanted`, never across a call to the daemon, so the UI
// thread never waits for the Avahi thread.
class AvahiInbox {
public:
    AvahiInbox();
    ~AvahiInbox();
    AvahiInbox(const AvahiInbox&) = delete;
    AvahiInbox& operator=(const AvahiInbox&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Any thread: changes what is wanted and wakes the reader.
    template <typename Edit>
    void change(Edit edit)
    {
        {
            std::lock_guard lock(mutex_);
            edit(wanted_);
        }
        wake();
    }

    // The reader, woken: what is wanted now.
    Wanted take();

private:
    void wake();

    std::mutex mutex_;
    Wanted wanted_;
    int fd_ = -1;
};

}  // namespace vexmoor::lan
