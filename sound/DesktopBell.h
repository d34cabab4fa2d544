#pragma once

#include <memory>
#include <string>

namespace vexmoor::sound {

// The desktop's own bell, where there is no X bell to ring: the sound
// theme's "bell" event, played by the desktop's event-sound library on the
// same sound server as the program's sounds.
//
// The library connects to the server and reads the theme's file in the
// calling thread, and may wait there; so it is called on a thread of the
// bell's own, started at the first ring, and ring() only hands it a wish.
// Rings that come while one is being started are one ring.
class DesktopBell {
public:
    DesktopBell();
    // Waits a moment for the thread to end; one held up by a server that
    // does not answer is left to end with the process.
    ~DesktopBell();
    DesktopBell(const DesktopBell&) = delete;
    DesktopBell& operator=(const DesktopBell&) = delete;

    void ring();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor::sound
