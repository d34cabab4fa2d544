#pragma once

#include "game/Feedback.h"

#include <algorithm>
#include <functional>

namespace vexmoor::table {

// The game link's sounds and flash, passed on to the table. On the way it
// counts the game links that are up: each "connect" is a partner come, each
// "disconnect" one gone, and the joiner's beep a joined link ended (which
// plays no sound). The table announces this copy as playing while one is
// up; the side chat's sounds do not pass here.
class LinkFeedback : public game::Feedback {
public:
    // `partnerCame` runs as a partner's link comes up, before the sound and
    // before the new game that follows it.
    LinkFeedback(game::Feedback& window, std::function<void()> partnerCame)
        : window_(window), partnerCame_(std::move(partnerCame))
    {
    }

    void playLinkSound(game::LinkSound sound) override
    {
        if (sound == game::LinkSound::Connect) {
            ++links_;
            partnerCame_();
        }
        else if (sound == game::LinkSound::Disconnect)
            linkEnded();
        window_.playLinkSound(sound);
    }
    void playResultSound(game::ResultSound sound) override { window_.playResultSound(sound); }
    void flashWindow() override { window_.flashWindow(); }

    void linkEnded() { links_ = std::max(0, links_ - 1); }
    bool linked() const { return links_ > 0; }

private:
    game::Feedback& window_;
    const std::function<void()> partnerCame_;
    int links_ = 0;
};

}  // namespace vexmoor::table
