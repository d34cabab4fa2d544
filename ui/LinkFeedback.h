#pragma once

#include "game/Feedback.h"

#include <algorithm>

namespace vexmoor::ui {

// The game link's sounds and flash, passed on to the window. On the way it
// counts the game links that are up: each "connect" is a partner come, each
// "disconnect" one gone, and the joiner's beep a joined link ended from the
// far side (which plays no sound). The window announces itself as playing
// while one is up; the side chat's sounds do not pass here.
class LinkFeedback : public game::Feedback {
public:
    explicit LinkFeedback(game::Feedback& window) : window_(window) {}

    void playLinkSound(game::LinkSound sound) override
    {
        if (sound == game::LinkSound::Connect)
            ++links_;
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
    int links_ = 0;
};

}  // namespace vexmoor::ui
