/*
 * Plays games between two match controllers, a and b, each with its own board, score, symbol and
 * turn flags, and checks that both sides end as they should. A script token such as "b4" names a
 * side and its action; a move reaches the other side as a short text line. Whole games from a
 * table run through one parameterised test, which compares both sides after the script. Further
 * tests look at posted lines, sounds and flashes, or hand a partner line straight to one
 * controller.
 */
#include "MatchPair.h"

#include <gtest/gtest.h>

using namespace vexmoor::game;
using vexmoor::game::testing::colours;
using vexmoor::game::testing::MatchPair;
using vexmoor::game::testing::marks;

namespace {

// The final view of one side. Each string covers cells 1 to 9 row by row; a finished line is 'g'
// on the winner's board and 'r' on the loser's. The two boards may differ, because a partner's
// move is drawn as the opposite of the side's own symbol: when both hold X, a's move in cell 1 is
// X for a and O for b.
struct Expect {
    std::string marks, colours;
    int won, lost, drawn;
    Symbol symbol;
    bool newGame, waiting, gameOver;
};

struct GameCase {
    const char* name;
    const char* script;
    Expect a, b;
};

// Keeps test names and failure reports readable.
void PrintTo(const GameCase& game, std::ostream* os)
{
    *os << '"' << game.script << '"';
}

// EXPECT rather than ASSERT lets one run report each wrong field, and the trace tells which side
// it belongs to.
void check(const char* who, const MatchController& m, const Expect& e)
{
    SCOPED_TRACE(who);
    const MatchState& s = m.state();
    EXPECT_EQ(marks(m.board()), e.marks);
    EXPECT_EQ(colours(m.board()), e.colours);
    EXPECT_EQ(s.won, e.won);
    EXPECT_EQ(s.lost, e.lost);
    EXPECT_EQ(s.drawn, e.drawn);
    EXPECT_EQ(s.symbol, e.symbol);
    EXPECT_EQ(s.newGameEnabled, e.newGame);
    EXPECT_EQ(s.waitingForPartner, e.waiting);
    EXPECT_EQ(s.gameOver, e.gameOver);
}

// Scripts start with "bO" where the two players must hold different
// symbols; then both boards show the same letters.
const GameCase kGames[] = {
    {"x holder wins the top row", "bO a1 b4 a2 b5 a3",
     {"XXXOO....", "ggg......", 1, 0, 0, Symbol::O, true, true, true},
     {"XXXOO....", "rrr......", 0, 1, 0, Symbol::X, false, false, true}},
    {"o holder wins the second diagonal", "bO a1 b5 a2 b3 a9 b7",
     {"XXO.O.O.X", "..r.r.r..", 0, 1, 0, Symbol::O, false, true, true},
     {"XXO.O.O.X", "..g.g.g..", 1, 0, 0, Symbol::X, true, true, true}},
    {"one move completes two lines", "bO a2 b4 a3 b6 a5 b7 a9 b8 a1",
     {"XXXOXOOOX", "ggg.g...g", 1, 0, 0, Symbol::O, true, true, true},
     {"XXXOXOOOX", "rrr.r...r", 0, 1, 0, Symbol::X, false, false, true}},
    {"a win with the ninth cell counts no draw", "bO a1 b2 a3 b4 a5 b6 a8 b7 a9",
     {"XOXOXOOXX", "g...g...g", 1, 0, 0, Symbol::O, true, true, true},
     {"XOXOXOOXX", "r...r...r", 0, 1, 0, Symbol::X, false, false, true}},
    {"a draw counts on both sides", "bO a1 b2 a3 b5 a4 b7 a8 b6 a9",
     {"XOXXOOOXX", ".........", 0, 0, 1, Symbol::O, true, true, true},
     {"XOXXOOOXX", ".........", 0, 0, 1, Symbol::X, true, false, true}},
    // a posts "C"; b's board is still full, so b clears and answers "C";
    // a's board is empty by then, so a answers nothing.
    {"new game after a draw exchanges C once each way",
     "bO a1 b2 a3 b5 a4 b7 a8 b6 a9 aN",
     {".........", ".........", 0, 0, 1, Symbol::O, false, true, false},
     {".........", ".........", 0, 0, 1, Symbol::X, true, false, false}},
    // After the swap b holds X and opens the next game.
    {"the winner's new game clears the loser's board, who moves first",
     "bO a1 b4 a2 b5 a3 aN b5",
     {"....X....", ".........", 1, 0, 0, Symbol::O, false, false, false},
     {"....X....", ".........", 0, 1, 0, Symbol::X, false, true, false}},
    // Both start as X; both take cell 5 before either move arrives: each
    // finds it taken, so both wait until a player chooses "X" again.
    {"both click one cell: deadlock", "~a5 b5 a1 b1",
     {"....X....", ".........", 0, 0, 0, Symbol::X, false, true, false},
     {"....X....", ".........", 0, 0, 0, Symbol::X, false, true, false}},
    {"choosing X again frees the player", "~a5 b5 aX a1",
     {"X...X....", ".........", 0, 0, 0, Symbol::X, false, true, false},
     {"O...X....", ".........", 0, 0, 0, Symbol::X, false, false, false}},
};

class ScriptedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(ScriptedGame, EndsAsExpectedOnBothSides)
{
    MatchPair pair;
    pair.play(GetParam().script);
    check("a", pair.a.match, GetParam().a);
    check("b", pair.b.match, GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptedGame, ::testing::ValuesIn(kGames),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Test names may hold letters, digits and underscores, so "both click
                             // one cell: deadlock" becomes both_click_one_cell__deadlock. Two case
                             // names must not become equal this way, since googletest wants them
                             // unique.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(Match, NewGameAfterDrawPostsOneCEachWay)
{
    MatchPair pair;
    pair.play("bO a1 b2 a3 b5 a4 b7 a8 b6 a9 aN");
    EXPECT_EQ(pair.a.io.posted.back(), "C");
    EXPECT_EQ(pair.b.io.posted.back(), "C");
    // The count shows that the answering "C" is not answered in turn; the last line alone would
    // not.
    EXPECT_EQ(std::count(pair.a.io.posted.begin(), pair.a.io.posted.end(), "C"), 1);
    EXPECT_EQ(std::count(pair.b.io.posted.begin(), pair.b.io.posted.end(), "C"), 1);
}

TEST(Match, SoundsAndFlashes)
{
    MatchPair pair;
    pair.play("bO a1 b4 a2 b5 a3");
    // b moved twice: a heard "message" twice and flashed twice, then won.
    EXPECT_EQ(pair.a.feedback.sounds(), (std::vector<std::string>{"message", "message", "GameWon"}));
    EXPECT_EQ(pair.a.feedback.flashes(), 2);
    // b hears a message for each of a's three moves, the winning one included, before the result.
    EXPECT_EQ(pair.b.feedback.sounds(),
              (std::vector<std::string>{"message", "message", "message", "GameLost"}));

    MatchPair draw;
    draw.play("bO a1 b2 a3 b5 a4 b7 a8 b6 a9");
    EXPECT_EQ(draw.a.feedback.sounds().back(), "GameDrawn");
    EXPECT_EQ(draw.b.feedback.sounds().back(), "GameDrawn");
}

// A partner line for a taken cell must change nothing: evaluating the
// unchanged board again would count a standing line or a full board twice.
TEST(Match, RepeatedLineForTakenCellChangesNothing)
{
    for (const char* script : {"bO a1 b4 a2 b5 a3", "bO a1 b2 a3 b5 a4 b7 a8 b6 a9"}) {
        SCOPED_TRACE(script);
        MatchPair pair;
        pair.play(script);
        // The second script ends in a draw, so there this is simply b's side.
        MatchController& loser = pair.b.match;
        // A copy, so that it keeps the old values while the controller takes more lines.
        const MatchState before = loser.state();
        const std::string colourBefore = colours(loser.board());
        const std::size_t soundsBefore = pair.b.feedback.sounds().size();
        const int flashesBefore = pair.b.feedback.flashes();

        // Cells 3 and 1 are taken in both scripts. If each of these six lines were evaluated
        // again, a count of 1 would rise to 7.
        for (int i = 0; i < 3; ++i) {
            loser.applyPartnerLine("3");
            loser.applyPartnerLine("1");
        }
        const MatchState& after = loser.state();
        EXPECT_EQ(after.lost, before.lost);
        EXPECT_EQ(after.drawn, before.drawn);
        EXPECT_EQ(after.symbol, before.symbol);
        EXPECT_EQ(after.newGameEnabled, before.newGameEnabled);
        EXPECT_EQ(after.partnerWon, before.partnerWon);
        EXPECT_EQ(colours(loser.board()), colourBefore);
        EXPECT_EQ(pair.b.feedback.sounds().size(), soundsBefore);
        EXPECT_EQ(pair.b.feedback.flashes(), flashesBefore);
    }
}

TEST(Match, PartnerLinesAreJudgedByTheirFirstCharacter)
{
    struct Row {
        const char* line;
        const char* marks;
    };
    // A move needs a digit from 1 to 9 in first place: a leading space is not skipped, while text
    // after the digit, such as a carriage return, is ignored. The mark is O because a fresh
    // controller holds X.
    const Row rows[] = {
        {"", "........."}, {"0", "........."}, {"x", "........."},
        {" 5", "........."}, {"c", "........."}, {"5abc", "....O...."},
        {"9\r", "........O"}, {"1", "O........"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        MatchPair pair;
        pair.a.match.applyPartnerLine(row.line);
        EXPECT_EQ(marks(pair.a.match.board()), row.marks);
        EXPECT_TRUE(pair.a.io.posted.empty());
    }
}

TEST(Match, PartnerMoveLandsAfterGameOverAndWhileWaiting)
{
    MatchPair pair;
    pair.play("bO a1 b4 a2 b5 a3");  // a won, holds O and waits
    pair.a.match.applyPartnerLine("9");
    EXPECT_EQ(marks(pair.a.match.board()), "XXXOO...X");  // the partner now holds X
    EXPECT_FALSE(pair.a.match.state().waitingForPartner);
    // The standing row of X is not counted as a second win.
    EXPECT_EQ(pair.a.match.state().won, 1);
}

TEST(Match, NewGameOnEmptyBoardOnlyDisablesTheItem)
{
    MatchPair pair;
    // No cell is filled, so there is nothing to clear and no "C" goes out.
    pair.a.match.startNewGame();
    EXPECT_FALSE(pair.a.match.state().newGameEnabled);
    EXPECT_TRUE(pair.a.io.posted.empty());
}

TEST(Match, LocalClicksAreIgnoredWhileWaitingOrAfterTheGame)
{
    MatchPair pair;
    // Holding O means moving second, so a waits and its click on cell 5 is dropped although the
    // game is not over.
    pair.a.match.chooseO();
    pair.a.match.playOwnMove(5);
    EXPECT_EQ(marks(pair.a.match.board()), ".........");

    // The leading "aX" undoes the chooseO above, so that a can open.
    pair.play("aX bO a1 b4 a2 b5 a3 aX a9");  // game over: "X" frees the wait, not the end
    EXPECT_EQ(marks(pair.a.match.board()), "XXXOO....");
}

TEST(Match, SymbolChangeMidGameSendsNothing)
{
    MatchPair pair;
    pair.play("a1 aO aX");
    // The one line posted is the move in cell 1. That move made a wait, and choosing X again ends
    // the wait without telling b.
    EXPECT_EQ(pair.a.io.posted, (std::vector<std::string>{"1"}));
    EXPECT_FALSE(pair.a.match.state().waitingForPartner);
}

}  // namespace
