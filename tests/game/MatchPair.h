#pragma once

#include "game/MatchController.h"
#include "support/FeedbackRecorder.h"

#include <deque>
#include <string>
#include <vector>

namespace vexmoor::game::testing {

// Records what a controller posts.
struct Poster : MessagePoster {
    std::deque<std::string> outgoing;
    std::vector<std::string> posted;

    void post(const std::string& text) override
    {
        outgoing.push_back(text);
        posted.push_back(text);
    }
};

struct Side {
    Poster io;
    vexmoor::test::FeedbackRecorder feedback;
    MatchController match{io, feedback};
};

// Two copies wired back to back: what one posts is read by the other.
struct MatchPair {
    Side a, b;

    Side& side(char name) { return name == 'a' ? a : b; }

    void deliver()
    {
        while (!a.io.outgoing.empty() || !b.io.outgoing.empty()) {
            pass(a, b);
            pass(b, a);
        }
    }

    // Plays a script of space-separated steps: a side ('a' or 'b') and an
    // action: a cell digit, 'N' ("Nieuw Spel"), 'X' or 'O' (the menu).
    // Messages are delivered after each step, unless the step starts
    // with '~' (its message is still on the way).
    void play(const std::string& script)
    {
        std::size_t pos = 0;
        while (pos < script.size()) {
            const std::size_t end = std::min(script.find(' ', pos), script.size());
            step(script.substr(pos, end - pos));
            pos = end + 1;
        }
    }

private:
    static void pass(Side& from, Side& to)
    {
        if (from.io.outgoing.empty())
            return;
        const std::string text = from.io.outgoing.front();
        from.io.outgoing.pop_front();
        to.match.applyPartnerLine(text);
    }

    void step(std::string token)
    {
        const bool hold = !token.empty() && token.front() == '~';
        if (hold)
            token.erase(0, 1);
        if (token.size() != 2)
            return;
        MatchController& m = side(token[0]).match;
        switch (const char act = token[1]) {
        case 'N': m.startNewGame(); break;
        case 'X': m.chooseX(); break;
        case 'O': m.chooseO(); break;
        default: m.playOwnMove(act - '0');
        }
        if (!hold)
            deliver();
    }
};

// A board as a string, row by row: 'X', 'O', '.' for empty, '?' otherwise.
inline std::string marks(const Board& board)
{
    std::string s;
    for (CellIndex n = 1; n <= 9; ++n) {
        const std::string& t = board.text(n);
        s += t.empty() ? '.' : t == kMarkX ? 'X' : t == kMarkO ? 'O' : '?';
    }
    return s;
}

// The cell colours: 'g' green, 'r' red, '.' window colour.
inline std::string colours(const Board& board)
{
    std::string s;
    for (CellIndex n = 1; n <= 9; ++n) {
        const CellColour c = board.colour(n);
        s += c == CellColour::Green ? 'g' : c == CellColour::Red ? 'r' : '.';
    }
    return s;
}

}  // namespace vexmoor::game::testing
