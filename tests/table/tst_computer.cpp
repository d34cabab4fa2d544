// The computer as the partner: offered only while no partner is linked, its
// level and status, its lines applied the way a partner's are, and its game
// ended by a partner who comes or by joining one; the board of its win left
// standing a while.
#include "TestTable.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sstream>

namespace vexmoor::table::test {
namespace {

using game::Level;
using game::Status;

// The computer decides at once (its work a queued call, never inside the
// call that brought it the player's message), with a fixed chance, and
// clears the board of its win at once.
void quickComputer(TableConfig& config)
{
    config.computerPause = std::chrono::milliseconds(0);
    config.computerSeed = 11;
    config.computerWinShown = std::chrono::milliseconds(0);
}

StatusShown computerStatus(Level level) { return {Status::InternalError, {}, level}; }

bool myTurn(const TestTable& t)
{
    const game::MatchState& s = t.table->match().state();
    return !s.gameOver && !s.waitingForPartner;
}

int lowestFreeCell(const TestTable& t)
{
    for (int n = 1; n <= 9; ++n)
        if (t.table->match().board().enabled(n))
            return n;
    return 0;
}

TEST(Computer, OfferedWithoutAPartnerWithItsLevelInTheStatus)
{
    TestTable t;
    EXPECT_TRUE(t.shown().computerOffered);
    EXPECT_EQ(t.shown().level, Level::Medium);

    t->togglePlayComputer();
    EXPECT_TRUE(t->playingComputer());
    EXPECT_TRUE(t.shown().playingComputer);
    EXPECT_TRUE(t.shown().computerOffered);  // to switch it off again
    EXPECT_EQ(t.view.status(), computerStatus(Level::Medium));
    t->setComputerLevel(Level::Perfect);
    EXPECT_EQ(t.view.status(), computerStatus(Level::Perfect));
    EXPECT_EQ(t.shown().level, Level::Perfect);

    t->togglePlayComputer();
    EXPECT_FALSE(t->playingComputer());
    EXPECT_FALSE(t.shown().playingComputer);
    EXPECT_TRUE(t.view.statusIs(Status::Listening));
    // A level chosen meanwhile is the next game's, and says nothing now.
    t->setComputerLevel(Level::Easy);
    EXPECT_TRUE(t.view.statusIs(Status::Listening));
    t->togglePlayComputer();
    EXPECT_EQ(t.view.status(), computerStatus(Level::Easy));

    // While a partner is linked the computer is not offered, and asking
    // for it changes nothing.
    t->togglePlayComputer();
    PeerSocket partner = t.partner();
    EXPECT_FALSE(t.shown().computerOffered);
    t->togglePlayComputer();
    EXPECT_FALSE(t->playingComputer());
    EXPECT_TRUE(t.view.statusIs(Status::ConnectedTo, "127.0.0.1"));
}

// Its move is a partner's line: applied, told and flashed as one.
TEST(Computer, ItsLinesArriveAsAPartnersDo)
{
    TestTable t(quickComputer);
    t->togglePlayComputer();
    t->clickCell(5);
    ASSERT_TRUE(t.runUntil([&] { return !t.lines.empty(); }));
    ASSERT_EQ(t.lines.size(), 1u);
    const int cell = std::stoi(t.lines[0]);
    ASSERT_NE(cell, 5);
    EXPECT_EQ(t.shown().board.text(cell), game::kMarkO);
    EXPECT_FALSE(t.shown().board.enabled(cell));
    EXPECT_EQ(t.view.allNews(), (std::vector<News>{{News::Kind::PartnerMoved, cell, game::kMarkO}}));
    EXPECT_EQ(t.view.flashes, 1);
    EXPECT_TRUE(myTurn(t));
}

// A partner on the game server ends the computer's game: the arrival's new
// game is the partner's, whatever the computer still meant to do never
// lands, and the player's moves go over the link.
TEST(Computer, APartnerWhoArrivesEndsItsGame)
{
    TestTable t(quickComputer);
    t->togglePlayComputer();
    t->clickCell(5);
    ASSERT_TRUE(t.runUntil([&] { return myTurn(t); }));
    t->clickCell(lowestFreeCell(t));  // the computer's answer is on its way

    PeerSocket partner = t.partner();
    EXPECT_FALSE(t->playingComputer());
    EXPECT_FALSE(t.shown().playingComputer);
    EXPECT_FALSE(t.shown().computerOffered);
    EXPECT_EQ(t.shown().board.markedCount(), 0);

    const std::size_t before = t.lines.size();
    ASSERT_TRUE(t.partnerSends(partner, "1"));
    EXPECT_EQ(std::vector<std::string>(t.lines.begin() + before, t.lines.end()), std::vector<std::string>{"1"});
    EXPECT_EQ(t.shown().board.markedCount(), 1);
    t->clickCell(9);
    EXPECT_EQ(partner.receive(3, kGuard), "9\r\n");
}

// Joining ends it at once: the answer the computer had queued never comes.
TEST(Computer, JoiningEndsItsGame)
{
    link::test::PeerListener host;
    TestTable t([&](TableConfig& config) {
        quickComputer(config);
        config.link.connectPort = host.port();
    });
    t.view.answer = "127.0.0.1";
    t->togglePlayComputer();
    t->clickCell(5);
    t->connectToPartner();
    EXPECT_FALSE(t->playingComputer());
    auto joined = host.accept(kGuard);
    ASSERT_TRUE(joined);
    ASSERT_TRUE(t.statusBecomes(Status::ConnectedTo, "127.0.0.1"));
    EXPECT_TRUE(t.lines.empty());
    EXPECT_FALSE(t.shown().computerOffered);
}

// The player takes his lowest free cell until the computer has won.
void loseToTheComputer(TestTable& t)
{
    t->setComputerLevel(Level::Perfect);
    t->togglePlayComputer();
    while (t->match().state().lost == 0) {
        ASSERT_TRUE(t.runUntil([&] { return myTurn(t) || t->match().state().lost > 0; }));
        if (myTurn(t))
            t->clickCell(lowestFreeCell(t));
    }
}

bool showsTheComputersWin(const TestTable& t)
{
    const ShownTable& shown = t.shown();
    int red = 0;
    for (int n = 1; n <= 9; ++n)
        red += shown.board.colour(n) == game::CellColour::Red;
    return shown.match.gameOver && red >= 3 && shown.turn == Turn::ComputersNewGame;
}

// The board of the computer's win stands while its next game (the "C" and
// its opening move, already decided) waits; the player's click ends it,
// and both arrive in order. A click is no move: the game is over.
TEST(Computer, TheBoardOfItsWinStandsUntilThePlayerClicks)
{
    TestTable t([](TableConfig& config) {
        quickComputer(config);
        config.computerWinShown = std::chrono::hours(1);
    });
    loseToTheComputer(t);
    ASSERT_TRUE(t.runUntil([&] { return t->computerShowsItsWin(); }));
    const std::size_t linesAtItsWin = t.lines.size();
    // Its opening move is decided meanwhile: past a few turns of the loop
    // it would have come.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(t.lines.size(), linesAtItsWin);
    EXPECT_TRUE(showsTheComputersWin(t));
    ASSERT_NE(lowestFreeCell(t), 0);

    t->clickCell(lowestFreeCell(t));
    EXPECT_FALSE(t->computerShowsItsWin());
    ASSERT_TRUE(t.runUntil([&] { return t.lines.size() >= linesAtItsWin + 2; }));
    EXPECT_EQ(t.lines[linesAtItsWin], "C");
    EXPECT_EQ(t.shown().board.markedCount(), 1) << "the computer's opening move, not the click";
    EXPECT_EQ(t.shown().board.text(std::stoi(t.lines[linesAtItsWin + 1])), game::kMarkX);
    EXPECT_TRUE(myTurn(t));
}

// Without a click the board stands its while and the computer goes on;
// if it leaves meanwhile, nothing of its next game comes.
TEST(Computer, TheBoardOfItsWinStandsAWhile)
{
    TestTable t([](TableConfig& config) {
        quickComputer(config);
        config.computerWinShown = std::chrono::milliseconds(50);
    });
    loseToTheComputer(t);
    ASSERT_TRUE(t.runUntil([&] { return !t.shown().match.gameOver; }));
    EXPECT_FALSE(t->computerShowsItsWin());
    ASSERT_TRUE(t.runUntil([&] { return myTurn(t); }));
    EXPECT_EQ(t.shown().board.markedCount(), 1);

    TestTable left([](TableConfig& config) {
        quickComputer(config);
        config.computerWinShown = std::chrono::hours(1);
    });
    loseToTheComputer(left);
    ASSERT_TRUE(left.runUntil([&] { return left->computerShowsItsWin(); }));
    left->togglePlayComputer();
    EXPECT_FALSE(left->computerShowsItsWin());
    EXPECT_EQ(left.shown().turn, Turn::NoNewGame);
}

// What the player sees, and what a screen reader is told, after one step.
std::string snapshot(const TestTable& t, std::size_t newsFrom, int flashesFrom)
{
    std::ostringstream s;
    const ShownTable& shown = t.shown();
    for (int n = 1; n <= 9; ++n)
        s << '[' << shown.board.text(n) << ' ' << static_cast<int>(shown.board.colour(n)) << ' '
          << shown.board.enabled(n) << ']';
    const game::MatchState& m = shown.match;
    s << ' ' << m.won << ' ' << m.lost << ' ' << m.drawn << (m.symbol == game::Symbol::X ? " X" : " O")
      << (m.newGameEnabled ? " new" : " -") << (m.waitingForPartner ? " waits" : " moves");
    const std::vector<News> news = t.view.allNews();
    for (std::size_t i = newsFrom; i < news.size(); ++i)
        s << " news" << static_cast<int>(news[i].kind) << ':' << news[i].cell << news[i].mark;
    s << " flashes " << t.view.flashes - flashesFrom;
    return s.str();
}

// One step of a game: the player's click (cell 1..9), his "Nieuw Spel"
// (-1), or a partner's line (0), with what it left.
struct Step {
    int cell = 0;
    std::string line;
};

// Notes each step with what it left, news and flashes counted from the
// start of the game.
struct GameRecord {
    explicit GameRecord(TestTable& table)
        : t(table), newsFrom(table.view.allNews().size()), flashesFrom(table.view.flashes)
    {
        QObject::connect(t.table.get(), &GameTable::partnerLineApplied,
                         [this](const std::string& line) { note({0, line}); });
    }
    void note(Step step)
    {
        steps.push_back(std::move(step));
        seen.push_back(snapshot(t, newsFrom, flashesFrom));
    }
    void click(int cell)
    {
        t->clickCell(cell);
        note({cell, {}});
    }
    void newGame()
    {
        t->newGame();
        note({-1, {}});
    }

    TestTable& t;
    const std::size_t newsFrom;
    const int flashesFrom;
    std::vector<Step> steps;
    std::vector<std::string> seen;
};

// The same game against the computer and against a partner on the game
// port who sends the computer's lines at the same moments must look, sound
// and be told the same, step by step.
TEST(Computer, AGameAgainstItIsAGameAgainstAPartner)
{
    // Against the computer: the player takes his lowest free cell on his
    // turn and starts the next game when it is his to start, until the
    // computer has won a game (and started the next) and the player has
    // won or drawn one (and started the next).
    TestTable alone(quickComputer);
    alone->togglePlayComputer();
    ASSERT_TRUE(alone->playingComputer());
    alone.heard.clear();
    GameRecord played(alone);
    bool playerStartedOne = false;
    for (;;) {
        ASSERT_LT(played.steps.size(), 500u);
        // What the computer has queued lands first; then the wait lasts until
        // it owes nothing: its move has come, or the next game is the
        // player's to start.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(alone.runUntil([&] {
            const game::MatchState& s = alone->match().state();
            return myTurn(alone) || (s.gameOver && s.newGameEnabled);
        }));
        const game::MatchState& s = alone->match().state();
        if (s.lost >= 1 && playerStartedOne)
            break;
        if (s.gameOver) {
            played.newGame();
            playerStartedOne = true;
        } else {
            played.click(lowestFreeCell(alone));
        }
    }

    TestTable linked;
    PeerSocket partner = linked.partner();
    EXPECT_EQ(linked.heard, std::vector<std::string>{"connect"});
    linked.heard.clear();
    GameRecord replayed(linked);
    for (const Step& step : played.steps) {
        if (step.cell > 0)
            replayed.click(step.cell);
        else if (step.cell < 0)
            replayed.newGame();
        else
            ASSERT_TRUE(linked.partnerSends(partner, step.line));
    }
    EXPECT_EQ(replayed.seen, played.seen);
    EXPECT_EQ(linked.heard, alone.heard);
    EXPECT_NE(std::find(alone.heard.begin(), alone.heard.end(), "message"), alone.heard.end());
}

}  // namespace
}  // namespace vexmoor::table::test
