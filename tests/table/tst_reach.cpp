// The ports the table asks the home router to map once the player switched
// "Via internet bereikbaar" on: the game server's while it listens, the side
// chat's while its listener is on, none when the player switched it off or
// the window closes. The router is one in memory.
#include "FakeRouter.h"
#include "TestTable.h"

#include "chat/ServerSocket.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using vexmoor::test::FakeRouter;
using vexmoor::test::RouterTable;

// A table with the router in memory behind `router`, and the switch turned
// on as the player would.
std::unique_ptr<TestTable> withRouter(const std::shared_ptr<RouterTable>& router)
{
    auto table = std::make_unique<TestTable>([router](TableConfig& config) {
        config.router = [router] { return std::make_unique<FakeRouter>(router); };
        config.reach.findIpv6 = [] { return std::string(); };
    });
    (*table)->setInternetWanted(true);
    return table;
}

// What the router maps now, as local ports: {game, chat} of the table.
struct Mapped {
    bool game;
    bool chat;
    friend bool operator==(const Mapped&, const Mapped&) = default;
};

Mapped mappedNow(RouterTable& router, std::uint16_t game, std::uint16_t chat)
{
    return {game != 0 && router.mapsNow(game, game), chat != 0 && router.mapsNow(chat, chat)};
}

bool routerEmpty(RouterTable& router)
{
    std::lock_guard lock(router.mutex);
    return router.entries.empty();
}

// Listening maps the game port; opening the side chat adds its port;
// breaking the link stops the game server and keeps the chat's listener;
// closing the window removes all, and the router is let go with the table.
TEST(Reach, TheListeningPortsAreMapped)
{
    NoChatProgram noProgram;
    auto router = std::make_shared<RouterTable>();
    auto t = withRouter(router);
    const std::uint16_t game = (*t)->gameLink().listenPort();
    ASSERT_TRUE(t->runUntil([&] { return router->mapsNow(game, game); }));
    ASSERT_TRUE(t->runUntil([&] {
        return !t->view.reaches.empty() && t->view.reaches.back().reach.state == wan::Reachability::Reachable;
    }));
    EXPECT_EQ(t->view.reaches.back().reach.publicAddress, "80.100.100.1");
    EXPECT_EQ(t->view.reaches.back().reach.gamePort, game);
    EXPECT_TRUE(t->view.reaches.back().switchedOn);

    (*t)->openChat();
    const std::uint16_t chat = (*t)->chatListener().serverPort();
    ASSERT_NE(chat, 0);
    EXPECT_TRUE(t->runUntil([&] { return mappedNow(*router, game, chat) == Mapped{true, true}; }));

    (*t)->breakLink();
    EXPECT_TRUE(t->runUntil([&] { return mappedNow(*router, game, chat) == Mapped{false, true}; }));

    (*t)->windowClosing();
    EXPECT_TRUE(t->runUntil([&] { return routerEmpty(*router); }));
    t.reset();
    EXPECT_TRUE(router->destroyed);
}

// The switch is the router's alone: off, the ports go and the game server
// listens on; on again, they come back. Either way the view hears of it.
TEST(Reach, SwitchedOffAndOn)
{
    auto router = std::make_shared<RouterTable>();
    auto t = withRouter(router);
    const std::uint16_t game = (*t)->gameLink().listenPort();
    ASSERT_TRUE(t->runUntil([&] { return router->mapsNow(game, game); }));

    (*t)->setInternetWanted(false);
    EXPECT_FALSE(t->shown().internetWanted);
    ASSERT_FALSE(t->view.reaches.empty());
    EXPECT_FALSE(t->view.reaches.back().switchedOn);
    EXPECT_TRUE(t->runUntil([&] { return routerEmpty(*router); }));
    EXPECT_TRUE((*t)->gameLink().serverActive());

    (*t)->setInternetWanted(true);
    EXPECT_TRUE(t->shown().internetWanted);
    EXPECT_TRUE(t->view.reaches.back().switchedOn);
    EXPECT_TRUE(t->runUntil([&] { return router->mapsNow(game, game); }));
}

// Without a router the view is told nothing of the internet, whatever the
// player switches.
TEST(Reach, NothingShownWithoutARouter)
{
    TestTable t;
    EXPECT_FALSE(t.shown().internetWanted);
    t->setInternetWanted(true);
    t->setInternetWanted(false);
    t->setInternetWanted(true);
    t->breakLink();
    EXPECT_TRUE(t.view.reaches.empty());
    EXPECT_TRUE(t.shown().internetWanted);
}

}  // namespace
}  // namespace vexmoor::table::test
