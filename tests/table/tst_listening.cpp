// Whether the game server takes partners, as the window is told beside the
// "&Luisteren" check mark and the status (which may both say otherwise),
// on every way the listening stops and starts; and the screen reader's
// news once nobody can come, told once, never while the player is on his
// way to a partner.
#include "TestTable.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using Kind = News::Kind;

TEST(Listening, EveryWayItStopsAndStarts)
{
    const std::uint16_t nobody = link::test::closedPort();
    link::test::PeerListener far;
    std::optional<PeerSocket> joined;
    const struct {
        const char* name;
        std::optional<std::string> answer;  // to the address question
        std::function<void(TestTable&)> path;
        bool listening;  // the game server takes partners afterwards
        bool checked;    // "&Luisteren" as it stands then
        int told;        // times the news said nobody can come
    } cases[] = {
        {"started", {}, [](TestTable&) {}, true, true, 0},
        {"a dialog took the focus", {}, [](TestTable& t) { t->dialogTookFocus(); }, false, true, 1},
        {"Verbinding verbreken", {}, [](TestTable& t) { t->breakLink(); }, false, true, 1},
        {"a join cancelled", std::nullopt, [](TestTable& t) { t->connectToPartner(); }, false, false, 1},
        {"a join that failed", "127.0.0.1:" + std::to_string(nobody),
         [](TestTable& t) {
             t->connectToPartner();
             ASSERT_TRUE(t.runUntil([&] { return !t.view.problems.empty(); }));
             t->dialogTookFocus();  // its box
         },
         false, false, 1},
        {"listening again", {},
         [](TestTable& t) {
             t->dialogTookFocus();
             t->listen();
         },
         true, true, 1},
        {"a hosted partner came and left", {},
         [](TestTable& t) {
             {
                 PeerSocket partner = t.partner();
                 EXPECT_TRUE(t.shown().serverListening) << "a second partner is still taken, and sent away";
             }
             ASSERT_TRUE(t.runUntil([&] { return !t->linked(); }));
         },
         true, false, 0},
        {"against the computer", {}, [](TestTable& t) { t->togglePlayComputer(); }, true, true, 0},
        {"a joined partner came and left", "127.0.0.1:" + std::to_string(far.port()),
         [&](TestTable& t) {
             t->connectToPartner();
             joined = far.accept(kGuard);
             ASSERT_TRUE(joined);
             ASSERT_TRUE(t.runUntil([&] { return t->linked(); }));
             EXPECT_FALSE(t.shown().serverListening);
             EXPECT_EQ(t.view.told(Kind::NotListening), 0) << "no news while a partner is linked";
             joined->close();
             ASSERT_TRUE(t.runUntil([&] { return !t->linked(); }));
         },
         false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable t;
        t.view.answer = c.answer;
        int toldWhileAsking = 0;
        t.view.whileAsking = [&] { toldWhileAsking += t.view.told(Kind::NotListening); };
        c.path(t);
        EXPECT_EQ(t.shown().serverListening, c.listening);
        EXPECT_EQ(t->gameLink().serverActive(), c.listening);
        EXPECT_EQ(t.shown().listening, c.checked);
        EXPECT_EQ(t.view.told(Kind::NotListening), c.told);
        EXPECT_EQ(toldWhileAsking, 0) << "not while the player types the address";
        // A table that does not listen is one event from listening again.
        t->listen();
        EXPECT_TRUE(t.shown().serverListening);
    }
}

// The game port taken by another program: the copy never listened.
TEST(Listening, ATakenGamePort)
{
    link::test::PeerListener squatter;
    TestTable t([&](TableConfig& config) { config.link.listenPort = squatter.port(); });
    EXPECT_FALSE(t.shown().serverListening);
}

}  // namespace
}  // namespace vexmoor::table::test
