// When the table announces itself on the local network, and as what: while
// its game server listens, "playing" while a partner's game link is up,
// withdrawn on every way the server stops.
#include "TestTable.h"

#include "chat/ServerSocket.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

// A partner arriving makes the copy "playing", his leaving "free" again.
TEST(Announcement, PlayingFollowsThePartnersLink)
{
    TestTable t;
    EXPECT_TRUE(t.announced.published);
    EXPECT_FALSE(t.announced.playing);
    EXPECT_EQ(t.announced.port, t->gameLink().listenPort());
    EXPECT_FALSE(t.announced.owner.empty());
    {
        PeerSocket partner = t.partner();
        EXPECT_TRUE(t.announced.published);
        EXPECT_TRUE(t.announced.playing);
    }
    ASSERT_TRUE(t.statusBecomes(game::Status::Listening));
    EXPECT_TRUE(t.announced.published);
    EXPECT_FALSE(t.announced.playing);
}

// The side chat's client comes with the same sounds as a partner, but is
// none: the copy stays "free" and the computer stays on offer.
TEST(Announcement, AChatClientIsNoPartner)
{
    NoChatProgram noProgram;
    TestTable t;
    t->openChat();
    ASSERT_TRUE(t->chatListener().isActive());
    PeerSocket chatter = PeerSocket::connectTo(t->chatListener().serverPort());
    ASSERT_TRUE(t.statusBecomes(game::Status::ConnectedTo, "127.0.0.1"));
    EXPECT_TRUE(t.announced.published);
    EXPECT_FALSE(t.announced.playing);
    EXPECT_FALSE(t->linked());
    EXPECT_TRUE(t.shown().computerOffered);
    EXPECT_TRUE(t.view.allNews().empty());
}

// Each way the game server stops withdraws the announcement; listening
// again brings it back, except after the window closed.
TEST(Announcement, WithdrawnWheneverTheServerStops)
{
    const struct {
        const char* name;
        void (*stop)(TestTable&);
        bool listensAgain;
    } cases[] = {
        {"joining, cancelled", [](TestTable& t) { t->connectToPartner(); }, true},
        {"breaking the link", [](TestTable& t) { t->breakLink(); }, true},
        {"a dialog", [](TestTable& t) { t->dialogTookFocus(); }, true},
        {"exit", [](TestTable& t) { t->exit(); }, true},
        {"closing the window", [](TestTable& t) { t->windowClosing(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable t;
        ASSERT_TRUE(t.announced.published);
        c.stop(t);
        EXPECT_FALSE(t.announced.published);
        t->listen();
        EXPECT_EQ(t.announced.published, c.listensAgain);
    }
}

// Joining withdraws before the address is asked for, not after.
TEST(Announcement, WithdrawnWhileTheAddressIsAsked)
{
    TestTable t;
    bool publishedWhileAsking = true;
    t.view.whileAsking = [&] { publishedWhileAsking = t.announced.published; };
    t->connectToPartner();
    ASSERT_EQ(t.view.offered.size(), 1u);
    EXPECT_FALSE(publishedWhileAsking);
}

}  // namespace
}  // namespace vexmoor::table::test
