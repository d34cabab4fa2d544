#pragma once

#include "game/Feedback.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexmoor::test {

// Records every sound and flash asked for, in order, as a short text:
// "sound:connect", "sound:GameWon", "flash". Into a list of its own, or
// into one shared with another fake, so the order across both shows.
class FeedbackRecorder : public game::Feedback {
public:
    FeedbackRecorder() : calls_(own_) {}
    explicit FeedbackRecorder(std::vector<std::string>& shared) : calls_(shared) {}
    FeedbackRecorder(const FeedbackRecorder&) = delete;
    FeedbackRecorder& operator=(const FeedbackRecorder&) = delete;

    void playLinkSound(game::LinkSound sound) override { calls_.push_back("sound:" + name(sound)); }
    void playResultSound(game::ResultSound sound) override { calls_.push_back("sound:" + name(sound)); }
    void askForAttention() override { calls_.push_back("flash"); }

    // The sounds' names, in the order played.
    std::vector<std::string> sounds() const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls_)
            if (call.rfind("sound:", 0) == 0)
                out.push_back(call.substr(6));
        return out;
    }
    int count(const std::string& sound) const { return occurrences("sound:" + sound); }
    int flashes() const { return occurrences("flash"); }

    static std::string name(game::LinkSound sound)
    {
        switch (sound) {
        case game::LinkSound::Message: return "message";
        case game::LinkSound::Connect: return "connect";
        case game::LinkSound::Disconnect: return "disconnect";
        }
        return "?";
    }
    static std::string name(game::ResultSound sound)
    {
        switch (sound) {
        case game::ResultSound::GameWon: return "GameWon";
        case game::ResultSound::GameLost: return "GameLost";
        case game::ResultSound::GameDrawn: return "GameDrawn";
        }
        return "?";
    }

private:
    int occurrences(const std::string& call) const
    {
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
    }

    std::vector<std::string> own_;
    std::vector<std::string>& calls_;
};

}  // namespace vexmoor::test
