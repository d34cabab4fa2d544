// What a screen reader is told beside the names: the partner's move with
// its cell and mark, a game won, lost or drawn, a new game the partner
// started, the link coming and going; what one event brought, in one call.
#include "TestTable.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using Kind = News::Kind;

News moved(int cell) { return {Kind::PartnerMoved, cell, game::kMarkO}; }
News plain(Kind kind) { return {kind, 0, {}}; }

// A game against a partner on the game port: "E5" the player's click on 5,
// "R5" the partner's move there, "RC" his new game. The player holds X and
// moves first.
TEST(News, AGameToldInOrder)
{
    const struct {
        const char* name;
        const char* moves;
        std::vector<News> told;      // after the link came up
        std::vector<News> lastCall;  // what the last move brought
        int won, lost, drawn;
    } cases[] = {
        {"won", "E1 R4 E2 R5 E3", {moved(4), moved(5), plain(Kind::GameWon)}, {plain(Kind::GameWon)}, 1, 0, 0},
        {"lost, and the winner starts the next", "E1 R4 E2 R5 E9 R6 RC",
         {moved(4), moved(5), moved(6), plain(Kind::GameLost), plain(Kind::NewGame)},
         {plain(Kind::NewGame)}, 0, 1, 0},
        {"lost", "E1 R4 E2 R5 E9 R6", {moved(4), moved(5), moved(6), plain(Kind::GameLost)},
         {moved(6), plain(Kind::GameLost)}, 0, 1, 0},
        {"drawn", "E1 R2 E3 R5 E4 R6 E8 R7 E9",
         {moved(2), moved(5), moved(6), moved(7), plain(Kind::GameDrawn)}, {plain(Kind::GameDrawn)}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable t;
        PeerSocket partner = t.partner();
        ASSERT_EQ(t.view.allNews(), std::vector<News>{plain(Kind::Linked)});
        const std::string moves = c.moves;
        for (std::size_t i = 0; i + 1 < moves.size(); i += 3) {
            if (moves[i] == 'E')
                t->clickCell(moves[i + 1] - '0');
            else
                ASSERT_TRUE(t.partnerSends(partner, moves.substr(i + 1, 1)));
        }
        const std::vector<News> all = t.view.allNews();
        EXPECT_EQ(std::vector<News>(all.begin() + 1, all.end()), c.told);
        EXPECT_EQ(t.view.news.back(), c.lastCall);
        EXPECT_EQ(t.shown().match.won, c.won);
        EXPECT_EQ(t.shown().match.lost, c.lost);
        EXPECT_EQ(t.shown().match.drawn, c.drawn);

        partner.close();
        ASSERT_TRUE(t.runUntil([&] { return t.view.news.back() == std::vector<News>{plain(Kind::LinkLost)}; }));
    }
}

// The player's own new game is no news to him.
TEST(News, TheOwnNewGameIsNoNews)
{
    TestTable t;
    PeerSocket partner = t.partner();
    t->clickCell(1);
    ASSERT_TRUE(t.partnerSends(partner, "5"));
    const std::size_t before = t.view.news.size();
    t->newGame();
    EXPECT_EQ(t.view.news.size(), before);
}

}  // namespace
}  // namespace vexmoor::table::test
