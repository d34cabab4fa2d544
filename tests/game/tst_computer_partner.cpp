// The computer in the partner's place, with the player's own match on the
// other side and a hand-run event loop between them.
#include "game/ComputerPartner.h"
#include "game/PartnerRoute.h"
#include "MatchPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace vexmoor::game {
namespace {

using testing::Poster;
using testing::colours;
using testing::marks;

// The event loop: work runs in the order scheduled; a pause is noted.
struct Loop {
    std::deque<std::function<void()>> work;
    int pauses = 0;

    ComputerPartner::Schedule schedule()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> w) {
            pauses += delay.count() > 0;
            work.push_back(std::move(w));
        };
    }
    void run()
    {
        while (!work.empty()) {
            auto w = std::move(work.front());
            work.pop_front();
            w();
        }
    }
};

// The player's match, whose messages go to the computer; the computer's
// lines come back to it as a partner's do.
struct ComputerGame {
    Loop loop;
    Poster link;
    PartnerRoute route{link};
    std::vector<std::string> calls;
    vexmoor::test::FeedbackRecorder feedback{calls};
    MatchController player{route, feedback};
    std::vector<std::string> computerLines;
    std::unique_ptr<ComputerPartner> computer;

    explicit ComputerGame(Level level, Symbol playersSymbol = Symbol::X)
    {
        if (playersSymbol == Symbol::O)
            player.chooseO();
        computer = std::make_unique<ComputerPartner>(
            level, 7, playersSymbol,
            [this](const std::string& line) {
                computerLines.push_back(line);
                player.applyPartnerLine(line);
            },
            loop.schedule(), std::chrono::milliseconds(500));
        route.setComputer(computer.get());
        loop.run();
    }
    // The player's move on his turn, and the computer's answer.
    void play(CellIndex n)
    {
        player.playOwnMove(n);
        loop.run();
    }
    // The player's lowest free cell.
    CellIndex firstFree() const
    {
        for (CellIndex n = 1; n <= 9; ++n)
            if (player.board().enabled(n))
                return n;
        return 0;
    }
};

// Many games against every level, the player taking his lowest free cell
// and starting the next game whenever he may: the computer moves only on
// its turn and never within the player's call, starts the next game after
// its own win, and both sides keep mirror counts and opposite symbols, as
// two people's copies do.
TEST(ComputerPartner, PlaysWholeGamesByTheRules)
{
    for (const Level level : {Level::Easy, Level::Medium, Level::Perfect}) {
        ComputerGame g(level);
        for (int step = 0; step < 200; ++step) {
            const MatchState& s = g.player.state();
            ASSERT_FALSE(s.waitingForPartner && !s.gameOver) << "the computer left the player waiting";
            if (s.gameOver) {
                // The player won or drew: the next game is his to start. A
                // game the computer won never waits here.
                ASSERT_FALSE(s.partnerWon);
                ASSERT_TRUE(s.newGameEnabled);
                g.player.startNewGame();
                g.loop.run();
                continue;
            }
            const std::size_t before = g.computerLines.size();
            g.player.playOwnMove(g.firstFree());
            EXPECT_EQ(g.computerLines.size(), before) << "answered within the player's call";
            g.loop.run();
        }
        const MatchState& p = g.player.state();
        const MatchState& c = g.computer->state();
        EXPECT_GT(p.won + p.lost + p.drawn, 20);
        EXPECT_EQ(p.won, c.lost);
        EXPECT_EQ(p.lost, c.won);
        EXPECT_EQ(p.drawn, c.drawn);
        EXPECT_NE(p.symbol, c.symbol);
        if (level == Level::Perfect) {
            EXPECT_EQ(p.won, 0);
        }
        if (level == Level::Easy) {
            EXPECT_GT(p.won, 0);
        }
    }
}

// The player holding O: the computer holds X and moves first, after a pause.
TEST(ComputerPartner, MovesFirstHoldingX)
{
    ComputerGame g(Level::Medium, Symbol::O);
    EXPECT_EQ(g.computer->state().symbol, Symbol::X);
    ASSERT_EQ(g.computerLines.size(), 1u);
    EXPECT_EQ(marks(g.player.board()).find('X') != std::string::npos, true);
    EXPECT_FALSE(g.player.state().waitingForPartner);
    EXPECT_EQ(g.loop.pauses, 1);
}

// A computer win: the red line and the lost count on the player's side,
// then its "C" empties the board and the next game starts with the symbols
// swapped; the winner of the last game moves second.
TEST(ComputerPartner, StartsTheNextGameAfterItsWin)
{
    ComputerGame g(Level::Perfect);
    // The player gives the game away: the computer completes a line.
    for (CellIndex n : {1, 2, 4, 9, 8, 7, 3, 6}) {
        if (g.player.state().lost == 1 || g.player.state().gameOver)
            break;
        if (g.player.board().enabled(n))
            g.play(n);
    }
    const MatchState& s = g.player.state();
    ASSERT_EQ(s.lost, 1) << marks(g.player.board());
    // Its "C", then its opening move: it won holding O and holds X now.
    ASSERT_GE(g.computerLines.size(), 2u);
    EXPECT_EQ(g.computerLines[g.computerLines.size() - 2], "C");
    EXPECT_EQ(s.symbol, Symbol::O);
    EXPECT_EQ(g.computer->state().symbol, Symbol::X);
    const std::string board = marks(g.player.board());
    EXPECT_EQ(std::count(board.begin(), board.end(), 'X'), 1) << board;
    EXPECT_EQ(std::count(board.begin(), board.end(), '.'), 8) << board;
    EXPECT_EQ(colours(g.player.board()), ".........");
    EXPECT_FALSE(s.gameOver);
    EXPECT_FALSE(s.waitingForPartner);
}

// After a draw the player starts the next game; the computer answers his
// "C" with its own, as a partner's copy does after a draw.
TEST(ComputerPartner, AnswersANewGameAfterADrawAsAPartnerDoes)
{
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        ComputerGame g(Level::Perfect);
        // Perfect play from both sides: the player copies the computer's
        // own choice for him.
        ComputerPlayer mirror(Level::Perfect, seed);
        while (!g.player.state().gameOver) {
            const char* mark = g.player.state().symbol == Symbol::X ? kMarkX : kMarkO;
            g.play(*mirror.chooseCell(g.player.board(), mark));
        }
        ASSERT_EQ(g.player.state().drawn, 1);
        const std::size_t before = g.computerLines.size();
        g.player.startNewGame();
        g.loop.run();
        // Its answering "C", then its opening move if the swap gave it X.
        ASSERT_GT(g.computerLines.size(), before);
        EXPECT_EQ(g.computerLines[before], "C");
        EXPECT_EQ(g.computerLines.size(), before + (g.computer->state().symbol == Symbol::X ? 2 : 1));
        EXPECT_EQ(g.player.state().drawn, 1);
    }
}

// Work scheduled for a computer that is gone does nothing.
TEST(ComputerPartner, GoneComputerNeitherMovesNorSpeaks)
{
    ComputerGame g(Level::Easy);
    g.player.playOwnMove(5);
    ASSERT_FALSE(g.loop.work.empty());
    g.route.setComputer(nullptr);
    g.computer.reset();
    g.loop.run();
    EXPECT_TRUE(g.computerLines.empty());
    EXPECT_EQ(marks(g.player.board()), "....X....");
}

// While the computer plays, the player's messages reach it and not the link.
TEST(ComputerPartner, RouteSendsToTheComputerWhileItPlays)
{
    ComputerGame g(Level::Easy);
    g.play(5);
    EXPECT_TRUE(g.link.posted.empty());
    g.route.setComputer(nullptr);
    g.computer.reset();
    g.player.startNewGame();
    g.player.chooseX();
    g.player.playOwnMove(1);
    EXPECT_EQ(g.link.posted, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace vexmoor::game
