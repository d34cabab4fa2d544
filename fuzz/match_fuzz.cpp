// Two match controllers wired back to back, driven by the input as a
// script: each byte is one step of one side (a click, a menu choice, typed
// text, a raw partner line, or delivering what the other side posted).
// After every step both sides must keep the invariants below.

#include "FuzzCheck.h"
#include "game/MatchController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

using namespace vexmoor::game;

namespace {

struct Side : MessagePoster, Feedback {
    std::deque<std::string> outgoing;
    std::array<std::string, 10> typed;  // by cell, what the user typed last
    MatchController match{*this, *this};
    MatchState last;

    void post(const std::string& text) override
    {
        FUZZ_CHECK(text == "C" || (text.size() == 1 && text[0] >= '1' && text[0] <= '9'));
        outgoing.push_back(text);
    }
    void playLinkSound(LinkSound) override {}
    void playResultSound(ResultSound) override {}
    void askForAttention() override {}

    void check()
    {
        const MatchState& now = match.state();
        FUZZ_CHECK(now.won >= last.won);
        FUZZ_CHECK(now.lost >= last.lost);
        FUZZ_CHECK(now.drawn >= last.drawn);
        last = now;
        const Board& board = match.board();
        for (CellIndex n = 1; n <= 9; ++n) {
            const std::string& text = board.text(n);
            const bool mark = text == kMarkX || text == kMarkO;
            FUZZ_CHECK(text.empty() || mark || text == typed[n]);
            // A placed cell is disabled, and only a placed mark disables.
            if (!board.enabled(n))
                FUZZ_CHECK(mark);
            else if (mark)
                FUZZ_CHECK(text == typed[n]);
        }
    }
};

// Everything a step may need beyond its first byte comes from the input too.
struct Script {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool more() const { return pos < size; }
    std::uint8_t next() { return pos < size ? data[pos++] : 0; }
    // A short text ending at the next LF or after at most 8 bytes.
    std::string text()
    {
        std::string s;
        while (more() && s.size() < 8) {
            const char c = static_cast<char>(next());
            if (c == '\n')
                break;
            s += c;
        }
        return s;
    }
};

void deliverOne(Side& from, Side& to)
{
    if (from.outgoing.empty())
        return;
    const std::string text = from.outgoing.front();
    from.outgoing.pop_front();
    to.match.applyPartnerLine(text);
}

void step(Side& me, Side& partner, std::uint8_t op, Script& script)
{
    MatchController& m = me.match;
    switch (op % 16) {
    case 9: m.chooseX(); break;
    case 10: m.chooseO(); break;
    case 11:  // the menu item is greyed out unless enabled
        if (m.state().newGameEnabled)
            m.startNewGame();
        break;
    case 12: deliverOne(partner, me); break;
    case 13:
        while (!partner.outgoing.empty())
            deliverOne(partner, me);
        break;
    case 14: {  // the user types into an enabled cell
        const CellIndex n = 1 + script.next() % 9;
        const std::string text = script.text();
        if (m.board().enabled(n)) {
            me.typed[n] = text;
            m.board().setText(n, text);
        }
        break;
    }
    case 15: m.applyPartnerLine(script.text()); break;  // any line at all
    default: {  // 0..8: a click on an enabled cell; a taken one gets none
        const CellIndex n = 1 + op % 16;
        if (m.board().enabled(n))
            m.playOwnMove(n);
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Side a, b;
    Script script{data, size};
    while (script.more()) {
        const std::uint8_t op = script.next();
        if (op & 0x80)
            step(b, a, op, script);
        else
            step(a, b, op, script);
        a.check();
        b.check();
    }
    return 0;
}
