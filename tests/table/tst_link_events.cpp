// What the game link's events come to at the table: a partner arriving, a
// dialog ending the link, a join that fails or is cancelled, a game port
// taken, and the side chat's listener opened by breaking the link or by
// opening the chat.
#include "TestTable.h"

#include "chat/ServerSocket.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using game::Status;
using link::Problem;

bool contains(const std::vector<std::string>& all, const std::string& one)
{
    return std::find(all.begin(), all.end(), one) != all.end();
}

// A partner's arrival ends the game under way with a new one, and a dialog
// taking the focus ends his link: the server stops, the status says
// listening.
TEST(LinkEvents, APartnerArrivesAndADialogEndsHisLink)
{
    TestTable t;
    EXPECT_TRUE(t.view.statusIs(Status::Listening));
    EXPECT_TRUE(t.shown().listening);
    t->clickCell(5);  // nobody to receive it yet

    PeerSocket partner = t.partner();
    EXPECT_FALSE(t.shown().listening);
    EXPECT_EQ(t.shown().board.markedCount(), 0);
    EXPECT_FALSE(t.shown().match.waitingForPartner);
    EXPECT_TRUE(contains(t.heard, "connect"));

    t->dialogTookFocus();
    EXPECT_TRUE(partner.sawClose(kGuard));
    EXPECT_TRUE(t.view.statusIs(Status::Listening));
    EXPECT_FALSE(t->gameLink().serverActive());
    EXPECT_FALSE(t->linked());
    EXPECT_TRUE(contains(t.heard, "disconnect"));
    EXPECT_TRUE(t.view.problems.empty());
}

// A join that fails says so and the status goes back to listening, though
// the server stays closed; a cancelled one leaves neither side open.
TEST(LinkEvents, AJoinThatFailsOrIsCancelled)
{
    const std::uint16_t nobody = link::test::closedPort();
    const struct {
        const char* name;
        std::optional<std::string> answer;
        std::vector<StatusShown> statuses;  // after joining was chosen
        bool problem;
    } cases[] = {
        {"nobody listens", "127.0.0.1",
         {{Status::Connecting, "127.0.0.1", std::nullopt}, {Status::Listening, {}, std::nullopt}}, true},
        {"cancelled", std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable t([&](TableConfig& config) { config.link.connectPort = nobody; });
        t.view.answer = c.answer;
        const std::size_t before = t.view.statuses.size();
        t->connectToPartner();
        if (c.problem) {
            ASSERT_TRUE(t.runUntil([&] { return !t.view.problems.empty(); }));
        }
        EXPECT_EQ(std::vector<StatusShown>(t.view.statuses.begin() + before, t.view.statuses.end()),
                  c.statuses);
        if (c.problem) {
            EXPECT_EQ(t.view.problems[0].kind, Problem::Kind::CannotConnect);
            EXPECT_FALSE(t.view.problems[0].reason.empty());
        }
        EXPECT_EQ(t.view.problems.size(), c.problem ? 1u : 0u);
        EXPECT_FALSE(t->gameLink().serverActive());
        EXPECT_FALSE(t->gameLink().clientConnected());
        EXPECT_FALSE(t.shown().listening);
    }
}

// Another program holds the game port: the problem names it, and nothing
// claims to listen, neither the menu nor the announcement.
TEST(LinkEvents, ATakenGamePort)
{
    link::test::PeerListener squatter;
    TestTable t([&](TableConfig& config) { config.link.listenPort = squatter.port(); });
    ASSERT_EQ(t.view.problems.size(), 1u);
    EXPECT_EQ(t.view.problems[0].kind, Problem::Kind::CannotListen);
    EXPECT_EQ(t.view.problems[0].port, squatter.port());
    EXPECT_TRUE(t.view.statusIs(Status::ListenFailed));
    EXPECT_FALSE(t.shown().listening);
    EXPECT_FALSE(t.announced.published);
}

// "Verbinding verbreken" opens the side chat's listener; what a client
// says reaches the log with a sound, unread until the chat is opened;
// "Afsluiten" closes the listener.
TEST(LinkEvents, BreakingTheLinkOpensTheSideChat)
{
    TestTable t;
    EXPECT_FALSE(t->chatListener().isActive());
    t->breakLink();
    EXPECT_TRUE(t->chatListener().isActive());
    EXPECT_FALSE(t->gameLink().serverActive());
    EXPECT_TRUE(t.view.statusIs(Status::Listening));

    {
        PeerSocket chatter = PeerSocket::connectTo(t->chatListener().serverPort());
        ASSERT_TRUE(t.statusBecomes(Status::ConnectedTo, "127.0.0.1"));
        t.heard.clear();
        chatter.send("hallo\r\n");
        ASSERT_TRUE(t.runUntil([&] { return t.view.chatLogChanges > 0 && contains(t.heard, "message"); }));
    }
    EXPECT_TRUE(t.statusBecomes(Status::Listening));
    // Nobody has read it: the window shows so, and a screen reader hears it,
    // until the chat is opened.
    EXPECT_TRUE(t.shown().chatUnread);
    EXPECT_FALSE(t.shown().chatOpen);
    EXPECT_EQ(t.view.told(News::Kind::ChatArrived), 1);
    {
        NoChatProgram noProgram;
        t->openChat();
    }
    EXPECT_FALSE(t.shown().chatUnread);
    EXPECT_TRUE(t.shown().chatOpen);
    t->closeChat();
    EXPECT_FALSE(t.shown().chatOpen);

    t->exit();
    EXPECT_FALSE(t->chatListener().isActive());
}

// Opening the side chat switches its listener on and offers the partner to
// talk to: the linked one, else the address entered last; a taken chat
// port is told, and the chat opens all the same.
TEST(LinkEvents, OpeningTheSideChat)
{
    NoChatProgram noProgram;
    {
        SCOPED_TRACE("linked");
        TestTable t;
        PeerSocket partner = t.partner();
        const ChatOpening opening = t->openChat();
        EXPECT_FALSE(opening.ownProgram);
        EXPECT_EQ(opening.partner, "127.0.0.1");
        EXPECT_TRUE(opening.listenProblem.isEmpty());
        EXPECT_TRUE(t->chatListener().isActive());
        EXPECT_TRUE(t->linked());  // the game link stays as it was
    }
    {
        SCOPED_TRACE("the address entered last");
        TestTable t;
        QFile hostTxt(QString::fromStdString(t.hostFile()));
        ASSERT_TRUE(hostTxt.open(QIODevice::WriteOnly));
        hostTxt.write("10.9.8.7");
        hostTxt.close();
        EXPECT_EQ(t->openChat().partner, "10.9.8.7");
    }
    {
        SCOPED_TRACE("the chat port taken");
        link::test::PeerListener squatter;
        TestTable t([&](TableConfig& config) { config.chatPort = squatter.port(); });
        const ChatOpening opening = t->openChat();
        EXPECT_FALSE(opening.ownProgram);
        EXPECT_FALSE(opening.listenProblem.isEmpty());
        EXPECT_FALSE(t->chatListener().isActive());
    }
}

}  // namespace
}  // namespace vexmoor::table::test
