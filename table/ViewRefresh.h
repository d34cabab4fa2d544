#pragma once

#include <functional>

namespace vexmoor::table {

// Brings the view up to date once, when the outermost of the events the
// table is handling is over. Every way in (the player's call, the link's,
// the relay's, the queue's) opens an Event; one opened inside another
// waits for the outer one, so a callback never relies on its caller to
// show what it changed, nor shows it twice.
class ViewRefresh {
public:
    explicit ViewRefresh(std::function<void()> show) : show_(std::move(show)) {}
    ViewRefresh(const ViewRefresh&) = delete;
    ViewRefresh& operator=(const ViewRefresh&) = delete;

    class [[nodiscard]] Event {
    public:
        explicit Event(ViewRefresh& refresh) : refresh_(refresh) { ++refresh_.depth_; }
        ~Event()
        {
            if (--refresh_.depth_ == 0)
                refresh_.show_();
        }
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;

    private:
        ViewRefresh& refresh_;
    };

    Event event() { return Event(*this); }
    // Up to date at once, inside an event too: before the player is handed
    // a dialog that waits for him.
    void showNow() { show_(); }

private:
    const std::function<void()> show_;
    int depth_ = 0;
};

}  // namespace vexmoor::table
