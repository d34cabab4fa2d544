#include "link/HandOff.h"
#include "link/Wakeup.h"

namespace vexmoor::link {

HandOff::HandOff(UiQueue& ui, LinkWindow& window) : ui_(ui), window_(window)
{
}

void HandOff::queue(std::string line)
{
    // Counted before it is posted, so the UI thread never counts it off first.
    const int now = ++waiting_;
    if (now > mostEver_)
        mostEver_ = now;  // only this thread raises it
    // The line holds its hand-off: queued lines can outlive the pump, and
    // the count must still come down when they are applied.
    ui_.post([&window = window_, self = shared_from_this(), line = std::move(line)] {
        window.applyLine(line);
        self->applied();
    });
}

void HandOff::applied()
{
    ++applied_;
    // One wake per crossing rather than one per line; a pump that is not
    // waiting for it merely looks once more.
    if (--waiting_ == kResumeAt && caughtUp_)
        caughtUp_->notify();
}

}  // namespace vexmoor::link
