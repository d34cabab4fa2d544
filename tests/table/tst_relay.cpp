// Two tables meet at a real relay (Debian's transit relay on loopback) by
// the code one of them shows: linked as after a partner's arrival and a
// "Verbinden...", a move each way, the side chat both ways; and what a
// wrong code, a cancelled invitation and the relay going come to.

#include "TestTable.h"

#include "chat/ChatClient.h"
#include "chat/ChatLog.h"
#include "RealRelay.h"

#include <gtest/gtest.h>

#include <cctype>

namespace vexmoor::table::test {
namespace {

// The code as a person might type it: in lower case, with spaces.
std::string typedLikeAPerson(std::string code)
{
    for (char& c : code)
        c = c == '-' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

class Relay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RealRelay::available())
            GTEST_SKIP() << "twist3 (magic-wormhole-transit-relay) is not installed";
        ASSERT_TRUE(relay.start()) << relay.output().toStdString();
    }

    // A table that meets partners at the relay, waiting there for its
    // partner as long as the program does, or `bound` (so that a wrong code
    // is told within seconds: nobody comes, however busy the machine).
    std::function<void(TableConfig&)> atRelay(std::chrono::milliseconds bound = {})
    {
        return [this, bound](TableConfig& config) {
            config.choices.relay = net::PartnerAddress{"127.0.0.1", relay.port()};
            config.relayPartnerBound = bound;
        };
    }

    // The host invites, the guest types the code: both linked.
    void meet(TestTable& host, TestTable& guest, std::string* code)
    {
        host->inviteViaRelay();
        ASSERT_TRUE(host.view.invitation);
        *code = *host.view.invitation;
        guest.view.answer = typedLikeAPerson(*code);
        guest->connectToPartner();
        ASSERT_TRUE(host.runUntil([&] { return host->linked() && guest->linked(); }));
    }

    RealRelay relay;
};

TEST_F(Relay, TwoTablesMeetByCodeAndPlayAndTalk)
{
    TestTable host(atRelay());
    TestTable guest(atRelay());
    guest->chooseO();
    std::string code;
    ASSERT_NO_FATAL_FAILURE(meet(host, guest, &code));

    EXPECT_TRUE(host.view.statusIs(game::Status::ConnectedTo, code));
    EXPECT_TRUE(guest.view.statusIs(game::Status::ConnectedTo, typedLikeAPerson(code)));
    EXPECT_FALSE(host.view.invitation) << "the invitation closes once the partner is there";
    EXPECT_EQ(host.view.invitationsEnded, 1);
    EXPECT_TRUE(host.view.relayProblems.empty());
    EXPECT_TRUE(guest.view.relayProblems.empty());
    EXPECT_TRUE(host.view.problems.empty());
    EXPECT_TRUE(guest.view.problems.empty());

    // The host's arrival clears both boards; then X moves, and O.
    host->clickCell(1);
    ASSERT_TRUE(guest.runUntil([&] { return !guest.shown().board.enabled(1); }));
    guest->clickCell(5);
    ASSERT_TRUE(host.runUntil([&] { return !host.shown().board.enabled(5); }));
    EXPECT_EQ(host.shown().board.text(1), game::kMarkX);
    EXPECT_EQ(host.shown().board.text(5), game::kMarkO);
    EXPECT_EQ(guest.shown().board.text(1), game::kMarkX);
    EXPECT_EQ(guest.shown().board.text(5), game::kMarkO);

    // The side chat runs over the relay both ways, whatever host the panel
    // names.
    host->chatClient().send(QStringLiteral("ignored"), QStringLiteral("hallo van de gastheer"));
    guest->chatClient().send(QStringLiteral("ignored"), QStringLiteral("hoi terug"));
    ASSERT_TRUE(host.runUntil([&] {
        return guest->chatLog().text().contains(QStringLiteral("hallo van de gastheer")) &&
               host->chatLog().text().contains(QStringLiteral("hoi terug"));
    }));

    // The guest leaves: for the host, a partner's leaving.
    guest->breakLink();
    ASSERT_TRUE(host.runUntil([&] { return !host->linked(); }));
    EXPECT_TRUE(host.view.statusIs(game::Status::Listening));
    EXPECT_TRUE(host.view.problems.empty());
}

TEST_F(Relay, AWrongOrCancelledCodeMeetsNobody)
{
    TestTable host(atRelay());
    TestTable guest(atRelay(std::chrono::seconds(4)));

    guest.view.answer = "ACDE FGHJ KMNP";  // a code, but nobody's
    guest->connectToPartner();
    EXPECT_TRUE(guest.view.statusIs(game::Status::Connecting, "ACDE FGHJ KMNP"));
    EXPECT_FALSE(guest.shown().serverListening);
    EXPECT_EQ(guest.view.told(News::Kind::NotListening), 0) << "not while the guest is on his way";
    ASSERT_TRUE(guest.runUntil([&] { return !guest.view.relayProblems.empty(); }));
    EXPECT_EQ(guest.view.relayProblems, std::vector<RelayProblem>{RelayProblem::WrongCode});
    EXPECT_TRUE(guest.view.statusIs(game::Status::Listening));
    EXPECT_FALSE(guest->linked());
    EXPECT_EQ(guest.view.told(News::Kind::NotListening), 1) << "nobody can come now";

    // An invitation given up is a code nobody waits with any more.
    host->inviteViaRelay();
    ASSERT_TRUE(host.view.invitation);
    guest.view.answer = *host.view.invitation;
    host->cancelInvitation();
    EXPECT_FALSE(host.view.invitation);
    guest->connectToPartner();
    ASSERT_TRUE(guest.runUntil([&] { return guest.view.relayProblems.size() == 2; }));
    EXPECT_EQ(guest.view.relayProblems.back(), RelayProblem::WrongCode);
    EXPECT_FALSE(host->linked());
    EXPECT_TRUE(host.view.relayProblems.empty());
}

// The relay going mid-game is the partner leaving, on both sides: the
// host listens again, the guest hears the end of its link; no error box.
TEST_F(Relay, TheRelayGoingIsThePartnerLeaving)
{
    TestTable host(atRelay());
    TestTable guest(atRelay());
    std::string code;
    ASSERT_NO_FATAL_FAILURE(meet(host, guest, &code));
    relay.stop();
    ASSERT_TRUE(host.runUntil([&] { return !host->linked() && !guest->linked(); }));
    EXPECT_TRUE(host.view.statusIs(game::Status::Listening));
    EXPECT_EQ(guest.view.beeps, 1);
    EXPECT_TRUE(host.view.problems.empty());
    EXPECT_TRUE(guest.view.problems.empty());
    EXPECT_TRUE(host.view.socketErrors.empty());
    EXPECT_TRUE(guest.view.socketErrors.empty());
}

// Where no relay is set, or none answers, the player is told so; an
// address typed is still an address.
TEST(RelayUnset, IsToldAndAddressesStayAddresses)
{
    TestTable host;
    host->inviteViaRelay();
    EXPECT_FALSE(host.view.invitation);
    EXPECT_EQ(host.view.relayProblems, std::vector<RelayProblem>{RelayProblem::NoRelay});

    TestTable guest;
    guest.view.answer = "ACDE-FGHJ-KMNP";
    guest->connectToPartner();
    EXPECT_EQ(guest.view.relayProblems, std::vector<RelayProblem>{RelayProblem::NoRelay});

    // A code with a letter no code holds is told as a mistyped code, not
    // looked up as a host's name.
    guest.view.answer = "ABCD-EFGH-JKLM";
    guest->connectToPartner();
    ASSERT_EQ(guest.view.problems.size(), 1u);
    EXPECT_EQ(guest.view.problems[0].kind, link::Problem::Kind::CannotConnect);
    EXPECT_EQ(guest.view.problems[0].typed, net::AddressFault::NotGameCode);
    EXPECT_EQ(guest.view.relayProblems.size(), 1u);
    EXPECT_FALSE(guest.view.statusIs(game::Status::Connecting, "ABCD-EFGH-JKLM"));

    TestTable nowhere([](TableConfig& config) {
        config.choices.relay = net::PartnerAddress{"127.0.0.1", RealRelay::freePort()};
    });
    nowhere->inviteViaRelay();
    ASSERT_TRUE(nowhere.runUntil([&] { return !nowhere.view.relayProblems.empty(); }));
    EXPECT_EQ(nowhere.view.relayProblems, std::vector<RelayProblem>{RelayProblem::Unreachable});
    EXPECT_FALSE(nowhere.view.invitation);

    // A partner's address is dialled as ever, relay or not.
    TestTable partner;
    nowhere.view.answer = "127.0.0.1:" + std::to_string(partner->gameLink().listenPort());
    nowhere->connectToPartner();
    ASSERT_TRUE(nowhere.runUntil([&] { return nowhere->linked() && partner->linked(); }));
    EXPECT_EQ(nowhere.view.relayProblems.size(), 1u);
}

}  // namespace
}  // namespace vexmoor::table::test
