#pragma once

#include "game/ComputerPlayer.h"
#include "game/Feedback.h"
#include "game/MatchController.h"
#include "game/MessagePoster.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexmoor::game {

// The computer in the partner's place. Like a partner's own copy of the
// program it keeps a match of its own, reads the player's messages as a
// partner's copy reads them, and answers with the lines a partner sends:
// its moves and, after a game it won, "C" for the next game. So the rules
// run exactly as they run between two people.
//
// It never answers within the call that brought it a message: every line
// goes to the player through `schedule` with no delay (in order, on a later
// turn of the event loop), and every decision waits `pause` first, so the
// player sees a move arrive as a person's would. Work still scheduled when
// the partner goes is dropped.
class ComputerPartner : public MessagePoster {
public:
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;
    using ToPlayer = std::function<void(const std::string& line)>;

    // The computer takes the symbol the player does not hold.
    ComputerPartner(Level level, std::uint32_t seed, Symbol playersSymbol, ToPlayer toPlayer,
                    Schedule schedule, std::chrono::milliseconds pause);
    ComputerPartner(const ComputerPartner&) = delete;
    ComputerPartner& operator=(const ComputerPartner&) = delete;

    // A message from the player: a move "1".."9" or "C".
    void post(const std::string& text) override;

    Level level() const { return player_.level(); }
    void setLevel(Level level) { player_.setLevel(level); }
    // The computer's own view of the match.
    const MatchState& state() const { return match_.state(); }

private:
    // The computer's match speaks to the player, and makes no sound.
    struct Lines : MessagePoster {
        explicit Lines(ComputerPartner& owner) : owner(owner) {}
        void post(const std::string& text) override;
        ComputerPartner& owner;
    };
    struct Silent : Feedback {
        void playLinkSound(LinkSound) override {}
        void playResultSound(ResultSound) override {}
        void askForAttention() override {}
    };

    bool due() const;
    void decideSoon();
    void decide();
    void later(std::chrono::milliseconds delay, std::function<void()> work);

    ToPlayer toPlayer_;
    Schedule schedule_;
    const std::chrono::milliseconds pause_;
    Lines lines_{*this};
    Silent silent_;
    MatchController match_{lines_, silent_};
    ComputerPlayer player_;
    bool deciding_ = false;
    // Scheduled work holds it weakly: once the partner is gone it does nothing.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexmoor::game
