// Whose turn it is, as the table tells its view: from the player's own
// match and from who sits opposite, through a game won, a new game begun
// holding O, the way out when both sides wait, a game lost and a partner
// gone; alone and against the computer.
#include "TestTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace vexmoor::table {

inline void PrintTo(Turn turn, std::ostream* os) { *os << "Turn " << static_cast<int>(turn); }

}  // namespace vexmoor::table

namespace vexmoor::table::test {
namespace {

// One step and the turn the view is shown after it.
struct TurnStep {
    const char* what;
    std::function<void()> step;
    Turn shown;
};

void play(const std::vector<TurnStep>& steps, const TestTable& t)
{
    for (const TurnStep& s : steps) {
        s.step();
        EXPECT_EQ(t.shown().turn, s.shown) << s.what;
    }
}

TEST(Turn, AgainstAPartner)
{
    TestTable t;
    PeerSocket partner = t.partner();
    auto sends = [&](const char* line) { return [&t, &partner, line] { ASSERT_TRUE(t.partnerSends(partner, line)); }; };
    auto click = [&](int n) { return [&t, n] { t->clickCell(n); }; };
    play({
        {"a partner arrived: both start as X", [] {}, Turn::Yours},
        {"the player moved", click(1), Turn::PartnersMove},
        {"a click out of turn", click(7), Turn::PartnersMove},
        {"the partner moved", sends("5"), Turn::Yours},
        {"", click(2), Turn::PartnersMove},
        {"", sends("4"), Turn::Yours},
        {"the player won", click(3), Turn::YourNewGame},
        {"his new game, holding O now", [&] { t->newGame(); }, Turn::PartnersMove},
        {"both may wait: X frees him", [&] { t->chooseX(); }, Turn::Yours},
        {"back to O", [&] { t->chooseO(); }, Turn::PartnersMove},
        {"", sends("1"), Turn::Yours},
        {"", click(4), Turn::PartnersMove},
        {"", sends("2"), Turn::Yours},
        {"", click(5), Turn::PartnersMove},
        {"the partner won: his is the next game", sends("3"), Turn::PartnersNewGame},
        {"the partner left: nobody starts one",
         [&] {
             partner.close();
             ASSERT_TRUE(t.runUntil([&] { return !t->linked(); }));
         },
         Turn::NoNewGame},
    }, t);
    EXPECT_EQ(t.shown().match.symbol, game::Symbol::X);
}

TEST(Turn, AloneAndAgainstTheComputer)
{
    TestTable t([](TableConfig& config) {
        config.computerPause = std::chrono::milliseconds(0);
        config.computerSeed = 3;
    });
    play({
        {"alone, holding X", [] {}, Turn::Yours},
        {"holding O, nobody to move", [&] { t->chooseO(); }, Turn::NobodysMove},
        {"the computer takes X and opens", [&] { t->togglePlayComputer(); }, Turn::ComputersMove},
        {"its move came",
         [&] { ASSERT_TRUE(t.runUntil([&] { return !t.lines.empty(); })); },
         Turn::Yours},
        {"the player moved", [&] { t->clickCell(t->match().board().enabled(1) ? 1 : 2); }, Turn::ComputersMove},
    }, t);
}

}  // namespace
}  // namespace vexmoor::table::test
