#include "game/ComputerPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

using namespace vexmoor::game;

namespace {

constexpr Level kLevels[] = {Level::Easy, Level::Medium, Level::Perfect};

// A board from a row-by-row string: 'X' and 'O' are placed marks, '.' an
// empty cell; 'x' and 'o' are the text of a mark typed into a cell that is
// still enabled, any other character a typed text of its own.
Board boardOf(const std::string& cells)
{
    Board board;
    for (CellIndex n = 1; n <= 9; ++n) {
        const char c = cells[n - 1];
        const char* mark = c == 'X' || c == 'x' ? kMarkX : c == 'O' || c == 'o' ? kMarkO : nullptr;
        if (c == 'X' || c == 'O')
            board.place(n, mark);
        else if (c != '.')
            board.setText(n, mark ? std::string(mark) : std::string(1, c));
    }
    return board;
}

const char* markOf(char player) { return player == 'X' ? kMarkX : kMarkO; }
char otherOf(char player) { return player == 'X' ? 'O' : 'X'; }

// The player ('X' or 'O') holding a line in a position of placed marks and
// '.', or 0.
char winner(const std::string& cells)
{
    for (const Line& l : kLines) {
        const char c = cells[l.a - 1];
        if (c != '.' && c == cells[l.b - 1] && c == cells[l.c - 1])
            return c;
    }
    return 0;
}

// The outcome with best play for the side to move: 1 a win, 0 a draw,
// -1 a loss. Plain minimax on the text, independent of the player's table.
int outcome(const std::string& cells, char toMove)
{
    if (winner(cells))
        return -1;  // the side that just moved made a line
    if (cells.find('.') == std::string::npos)
        return 0;
    static std::unordered_map<std::string, int> known;
    const std::string key = cells + toMove;
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    int best = -1;
    for (std::size_t i = 0; i < 9; ++i) {
        if (cells[i] == '.') {
            std::string next = cells;
            next[i] = toMove;
            best = std::max(best, -outcome(next, otherOf(toMove)));
        }
    }
    return known[key] = best;
}

bool canWinAtOnce(std::string cells, char me)
{
    for (char& c : cells) {
        if (c != '.')
            continue;
        c = me;
        if (winner(cells) == me)
            return true;
        c = '.';
    }
    return false;
}

// Every position of a game that X opened and that is not over yet.
void collectOpen(const std::string& cells, char toMove, std::set<std::string>& open)
{
    if (winner(cells) || cells.find('.') == std::string::npos || !open.insert(cells).second)
        return;
    for (std::size_t i = 0; i < 9; ++i) {
        if (cells[i] == '.') {
            std::string next = cells;
            next[i] = toMove;
            collectOpen(next, otherOf(toMove), open);
        }
    }
}

char toMoveIn(const std::string& cells)
{
    return std::count(cells.begin(), cells.end(), 'X') > std::count(cells.begin(), cells.end(), 'O')
               ? 'O' : 'X';
}

// Plays on from `cells` with every reply the opponent has, the computer
// answering each; counts the games played and lost.
void playEveryReply(ComputerPlayer& computer, char me, std::string cells, char toMove, int& games,
                    int& lost)
{
    if (const char w = winner(cells); w || cells.find('.') == std::string::npos) {
        ++games;
        lost += w == otherOf(me) ? 1 : 0;
        return;
    }
    if (toMove == me) {
        const auto cell = computer.chooseCell(boardOf(cells), markOf(me));
        ASSERT_TRUE(cell) << cells;
        cells[*cell - 1] = me;
        playEveryReply(computer, me, cells, otherOf(me), games, lost);
        return;
    }
    for (std::size_t i = 0; i < 9; ++i) {
        if (cells[i] == '.') {
            std::string next = cells;
            next[i] = toMove;
            playEveryReply(computer, me, next, me, games, lost);
        }
    }
}

TEST(ComputerPlayer, PerfectNeverLosesAgainstAnyReplies)
{
    for (const char me : {'X', 'O'}) {  // X moves first
        SCOPED_TRACE(me);
        ComputerPlayer computer(Level::Perfect, 7);
        int games = 0, lost = 0;
        playEveryReply(computer, me, ".........", 'X', games, lost);
        EXPECT_GT(games, 0);
        EXPECT_EQ(lost, 0);
    }
}

// From every position a game can reach, the perfect move keeps what the
// position is worth: a forced win stays forced, a draw stays a draw, and a
// win in one move is taken at once.
TEST(ComputerPlayer, PerfectKeepsTheWorthOfEveryPosition)
{
    std::set<std::string> open;
    collectOpen(".........", 'X', open);
    ComputerPlayer computer(Level::Perfect, 11);
    int forcedWins = 0;
    for (const std::string& cells : open) {
        const char me = toMoveIn(cells);
        const auto cell = computer.chooseCell(boardOf(cells), markOf(me));
        ASSERT_TRUE(cell) << cells;
        ASSERT_EQ(cells[*cell - 1], '.') << cells;
        std::string after = cells;
        after[*cell - 1] = me;
        const int worth = outcome(cells, me);
        EXPECT_EQ(-outcome(after, otherOf(me)), worth) << cells << " took " << *cell;
        if (canWinAtOnce(cells, me)) {
            EXPECT_EQ(winner(after), me) << cells << " took " << *cell;
        }
        forcedWins += worth == 1 ? 1 : 0;
    }
    EXPECT_GT(forcedWins, 0);
}

TEST(ComputerPlayer, TakesItsWinElseBlocks)
{
    struct Case {
        Level level;
        const char* cells;
        const char* mark;
        const char* allowed;  // cells the move may go to
    };
    const Case cases[] = {
        {Level::Medium, "XX.OO....", kMarkX, "3"},   // its win before the block
        {Level::Medium, "XX.OO...X", kMarkO, "6"},
        {Level::Medium, "X.O.X.O..", kMarkX, "9"},   // the first diagonal
        {Level::Medium, ".O.XO.X..", kMarkX, "1"},   // a column, with a threat beside it
        {Level::Medium, "XX.X.O.O.", kMarkX, "37"},  // either of two wins
        {Level::Medium, "OO.X.....", kMarkX, "3"},   // blocks a row
        {Level::Medium, "X.O.O...X", kMarkX, "7"},   // blocks the second diagonal
        {Level::Medium, "XXa......", kMarkX, "3"},   // typed text does not hold a cell
        {Level::Medium, "OOx.X....", kMarkX, "3"},   // nor does its own mark typed
        {Level::Perfect, "OOx.X....", kMarkX, "3"},
        {Level::Perfect, "XXa.O.O..", kMarkX, "3"},
        {Level::Perfect, "XX.OO...X", kMarkO, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cells << " as" << c.mark);
        for (std::uint32_t seed = 0; seed < 10; ++seed) {
            ComputerPlayer computer(c.level, seed);
            const auto cell = computer.chooseCell(boardOf(c.cells), c.mark);
            ASSERT_TRUE(cell);
            EXPECT_NE(std::string(c.allowed).find(char('0' + *cell)), std::string::npos) << *cell;
        }
    }
}

// A cell is free while enabled, whatever it shows; a full board gives no move.
TEST(ComputerPlayer, ChoosesOnlyEnabledCells)
{
    struct Case {
        const char* cells;
        const char* enabled;
    };
    const Case cases[] = {
        {"XOXOXOOXO", ""},
        {"XOXOaOOXO", "5"},
        {"XaObO.oX.", "24679"},
    };
    for (const Case& c : cases) {
        for (const Level level : kLevels) {
            for (std::uint32_t seed = 0; seed < 20; ++seed) {
                ComputerPlayer computer(level, seed);
                const auto cell = computer.chooseCell(boardOf(c.cells), kMarkO);
                const std::string allowed = c.enabled;
                EXPECT_EQ(cell.has_value(), !allowed.empty()) << c.cells;
                if (cell) {
                    EXPECT_NE(allowed.find(char('0' + *cell)), std::string::npos)
                        << c.cells << " took " << *cell;
                }
            }
        }
    }
}

// The easy level against an opponent who opens and always takes the
// lowest free cell: the cells taken in turn, and who won.
std::string easyGame(std::uint32_t seed)
{
    ComputerPlayer computer(Level::Easy, seed);
    std::string cells = ".........", moves;
    for (char toMove = 'X'; !winner(cells) && cells.find('.') != std::string::npos;
         toMove = otherOf(toMove)) {
        std::size_t i = cells.find('.');
        if (toMove == 'O')
            i = static_cast<std::size_t>(*computer.chooseCell(boardOf(cells), kMarkO) - 1);
        cells[i] = toMove;
        moves += char('1' + i);
    }
    return moves + (winner(cells) ? winner(cells) : '=');
}

TEST(ComputerPlayer, EasyLosesSomeSeededGamesAndReplaysThem)
{
    std::set<std::string> games;
    int lost = 0;
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
        const std::string game = easyGame(seed);
        EXPECT_EQ(easyGame(seed), game) << seed;
        lost += game.back() == 'X' ? 1 : 0;
        games.insert(game);
    }
    EXPECT_GT(lost, 0);
    EXPECT_GT(games.size(), 10u);
}

}  // namespace
