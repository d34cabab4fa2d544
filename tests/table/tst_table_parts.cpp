// The table's parts on their own, without a table or a window: when the
// view is brought up to date, the screen reader's news, the computer's
// seat, this copy's presence on the networks, the side chat and a store
// that keeps nothing.
#include "FakeRouter.h"
#include "TestTable.h"

#include "table/ComputerSeat.h"
#include "table/NetworkPresence.h"
#include "table/ScreenReaderNews.h"
#include "table/SideChat.h"
#include "table/ViewRefresh.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using vexmoor::test::FakeRouter;
using vexmoor::test::RouterTable;

// However deep the events nest, the view is shown once, after the outermost;
// showNow shows it inside one too.
TEST(ViewRefresh, OnceAfterTheOutermostEvent)
{
    int shown = 0;
    ViewRefresh refresh([&] { ++shown; });
    {
        const auto outer = refresh.event();
        {
            const auto inner = refresh.event();
        }
        EXPECT_EQ(shown, 0);
        refresh.showNow();
        EXPECT_EQ(shown, 1);
    }
    EXPECT_EQ(shown, 2);
    { const auto alone = refresh.event(); }
    EXPECT_EQ(shown, 3);
}

TEST(ScreenReaderNews, WhatOneEventBrings)
{
    using Kind = News::Kind;
    using Standing = ScreenReaderNews::Standing;
    game::Board full;
    for (game::CellIndex n = 1; n <= 9; ++n)
        full.place(n, n % 2 ? game::kMarkX : game::kMarkO);
    game::Board one;
    one.place(5, game::kMarkO);
    game::MatchState won;
    won.won = 1;
    const Standing alone;  // listening, nobody linked, nothing unread
    const struct {
        const char* name;
        game::Board before, after;  // around the partner's line; none when equal and empty
        game::MatchState now;
        Standing was, standing;
        std::vector<News> told;
    } cases[] = {
        {"nothing", {}, {}, {}, alone, alone, {}},
        {"a move", {}, one, {}, alone, alone, {{Kind::PartnerMoved, 5, game::kMarkO}}},
        {"a new game", full, {}, {}, alone, alone, {{Kind::NewGame, 0, {}}}},
        {"a game won, as the link comes up", {}, {}, won, alone, {true, true, false},
         {{Kind::GameWon, 0, {}}, {Kind::Linked, 0, {}}}},
        {"the link lost", {}, {}, {}, {true, true, false}, alone, {{Kind::LinkLost, 0, {}}}},
        {"the listening stopped", {}, {}, {}, alone, {false, false, false}, {{Kind::NotListening, 0, {}}}},
        {"a joined link lost, nobody listening", {}, {}, {}, {true, true, false}, {false, false, false},
         {{Kind::LinkLost, 0, {}}, {Kind::NotListening, 0, {}}}},
        {"listening again", {}, {}, {}, {false, false, false}, alone, {}},
        {"a chat line unseen", {}, {}, {}, alone, {false, true, true}, {{Kind::ChatArrived, 0, {}}}},
        {"the chat read", {}, {}, {}, {false, true, true}, alone, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenReaderNews news;
        EXPECT_TRUE(news.take({}, c.was).empty()) << "the first call only takes note";
        news.partnerLineApplied(c.before, c.after);
        EXPECT_EQ(news.take(c.now, c.standing), c.told);
        EXPECT_TRUE(news.take(c.now, c.standing).empty()) << "told once";
    }
}

struct LinePoster : game::MessagePoster {
    void post(const std::string& text) override { posted.push_back(text); }
    std::vector<std::string> posted;
};

// While the computer sits, the player's messages go to it and it answers;
// once it leaves, they go to the link again and what it meant to say is
// dropped with it.
TEST(ComputerSeat, TakenAndLeft)
{
    QObject context;
    TestLoop loop;
    LinePoster link;
    game::PartnerRoute route(link);
    ComputerSeat seat(context, route, game::Level::Medium, std::chrono::milliseconds(0),
                      std::chrono::milliseconds(0), 7);
    std::vector<std::string> answers;
    const game::MatchState player;  // holds X
    seat.take(player, [&](const std::string& line) { answers.push_back(line); });
    EXPECT_TRUE(seat.taken());
    route.post("5");
    EXPECT_TRUE(link.posted.empty());
    ASSERT_TRUE(loop.runUntil([&] { return !answers.empty(); }));

    route.post("1");
    seat.leave();
    // The computer's answer is two queued calls away (its decision, then
    // its line): past three, it would have come.
    int turns = 0;
    std::function<void()> turn = [&] {
        if (++turns < 3)
            QMetaObject::invokeMethod(&context, turn, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&context, turn, Qt::QueuedConnection);
    ASSERT_TRUE(loop.runUntil([&] { return turns == 3; }));
    EXPECT_EQ(answers.size(), 1u) << "nothing comes from a computer that left";
    route.post("2");
    EXPECT_EQ(link.posted, std::vector<std::string>{"2"});

    seat.setLevel(game::Level::Perfect);
    EXPECT_EQ(seat.level(), game::Level::Perfect);
    EXPECT_FALSE(seat.taken());
}

// Announced while the game server listens, playing while linked, under the
// name the player sets; the ports mapped only while the switch is on;
// nothing after closing. Each choice reaches the store.
TEST(NetworkPresence, FollowsWhatListens)
{
    QObject context;
    TestLoop loop;
    Announced announced;
    auto router = std::make_shared<RouterTable>();
    QTemporaryDir dir;
    RememberedChoices store(dir.path() + QStringLiteral("/vexmoor.conf"));
    std::vector<bool> switches;
    wan::ReachConfig reach;
    reach.findIpv6 = [] { return std::string(); };
    NetworkPresence presence(
        context, std::make_unique<RecordingDiscovery>(announced), "login", {}, store,
        [router] { return std::make_unique<FakeRouter>(router); }, reach,
        [&](const wan::ReachView&, bool switchedOn) { switches.push_back(switchedOn); });

    presence.follow({true, 1200, false, 0});
    EXPECT_TRUE(announced.published);
    EXPECT_FALSE(announced.playing);
    EXPECT_EQ(announced.owner, "login");
    presence.follow({true, 1200, true, 0});
    EXPECT_TRUE(announced.playing);
    presence.follow({false, 1200, true, 0});
    EXPECT_FALSE(announced.published);

    EXPECT_TRUE(presence.setPlayerName("Anna"));
    EXPECT_FALSE(presence.setPlayerName("Anna\x07"));
    presence.follow({true, 1200, false, 1024});
    EXPECT_EQ(announced.owner, "Anna");
    EXPECT_EQ(store.read().playerName, "Anna");
    {
        std::lock_guard lock(router->mutex);
        EXPECT_EQ(router->mapCalls, 0) << "nothing asked of the router before the switch";
    }

    presence.setInternetWanted(true);
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_TRUE(store.read().internetWanted);
    EXPECT_TRUE(loop.runUntil([&] { return router->mapsNow(1200, 1200) && router->mapsNow(1024, 1024); }));

    presence.close();
    EXPECT_FALSE(announced.published);
    presence.follow({true, 1200, false, 1024});
    EXPECT_FALSE(announced.published);
    EXPECT_TRUE(loop.runUntil([&] {
        std::lock_guard lock(router->mutex);
        return router->entries.empty();
    }));
}

struct NoFeedback : game::Feedback {
    void playLinkSound(game::LinkSound) override {}
    void playResultSound(game::ResultSound) override {}
    void askForAttention() override {}
};

// The listener's port is offered while it is on, and a chat port that is
// taken is told when the chat opens.
TEST(SideChat, ListensWhileOn)
{
    NoChatProgram noProgram;
    ViewRecorder view;
    NoFeedback feedback;
    SideChat chat(0, 1024, view, feedback, [] {});
    EXPECT_EQ(chat.listeningPort(), 0);
    const ChatOpening opening = chat.open("10.0.0.2");
    EXPECT_FALSE(opening.ownProgram);
    EXPECT_EQ(opening.partner, "10.0.0.2");
    EXPECT_NE(chat.listeningPort(), 0);
    chat.setListening(false);
    EXPECT_EQ(chat.listeningPort(), 0);

    link::test::PeerListener squatter;
    SideChat taken(squatter.port(), 1024, view, feedback, [] {});
    EXPECT_FALSE(taken.open({}).listenProblem.isEmpty());
    EXPECT_EQ(taken.listeningPort(), 0);
}

// What arrives while the panel is closed is unread until it is opened;
// what arrives while it is open is seen. A client connecting before the
// panel was ever opened empties the log, and what it emptied is no longer
// there to read.
TEST(SideChat, UnreadUntilOpened)
{
    NoChatProgram noProgram;
    TestLoop loop;
    ViewRecorder view;
    NoFeedback feedback;
    int changes = 0;
    SideChat chat(0, 1024, view, feedback, [&] { ++changes; });
    chat.setListening(true);
    auto says = [&](PeerSocket& client, const std::string& text) {
        const int before = view.chatLogChanges;
        client.send(text + "\r\n");
        return loop.runUntil([&] { return view.chatLogChanges > before; }, kGuard);
    };

    PeerSocket first = PeerSocket::connectTo(chat.listeningPort());
    ASSERT_TRUE(says(first, "hallo"));
    EXPECT_TRUE(chat.unread());
    EXPECT_GT(changes, 0);
    PeerSocket second = PeerSocket::connectTo(chat.listeningPort());
    ASSERT_TRUE(loop.runUntil([&] { return !chat.unread(); }, kGuard)) << "the log was emptied";

    EXPECT_FALSE(chat.open({}).ownProgram);
    EXPECT_TRUE(chat.panelOpen());
    ASSERT_TRUE(says(second, "gezien"));
    EXPECT_FALSE(chat.unread());

    chat.close();
    EXPECT_FALSE(chat.panelOpen());
    EXPECT_FALSE(chat.unread());
    ASSERT_TRUE(says(second, "later"));
    EXPECT_TRUE(chat.unread());
    chat.open({});
    EXPECT_FALSE(chat.unread());
}

// The store where no file is wanted keeps nothing, and reads the defaults.
TEST(RememberedChoices, NoFileKeepsNothing)
{
    RememberedChoices none;
    none.rememberMuted(true);
    none.rememberPlayerName("Anna");
    const Choices c = none.read();
    EXPECT_FALSE(c.muted);
    EXPECT_EQ(c.playerName, "");
}

}  // namespace
}  // namespace vexmoor::table::test
