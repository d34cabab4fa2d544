// The meeting at the relay on its own (Debian's transit relay on loopback):
// a host's code met by a guest who typed it, each told once with the
// streams named by the code as it was shown; a code nobody waits with, a
// meeting given up, no relay at all, and text that is no code.
#include "TestTable.h"

#include "table/RelayInvitation.h"
#include "RealRelay.h"

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

// Everything an invitation told, in order.
struct Told : RelayInvitation::Events {
    void metAtRelay(relay::Role role, relay::RelayStreamPtr game, relay::RelayStreamPtr chat) override
    {
        said.push_back(role == relay::Role::Host ? "met as host" : "met as guest");
        names.push_back(game->peerName() + "|" + chat->peerName());
    }
    void relayFailed(relay::Role, RelayProblem problem, const std::string&) override { problems.push_back(problem); }
    void relayAbandoned(relay::Role role) override
    {
        said.push_back(role == relay::Role::Host ? "host gave up" : "guest gave up");
    }
    std::vector<std::string> said;
    std::vector<std::string> names;
    std::vector<RelayProblem> problems;
};

TEST(RelayInvitation, MetGivenUpOrUnset)
{
    Told unset;
    RelayInvitation nowhere(std::nullopt, {}, unset);
    EXPECT_FALSE(nowhere.invite());
    EXPECT_FALSE(nowhere.meetByCode("127.0.0.1")) << "an address is no code";
    EXPECT_TRUE(nowhere.meetByCode("ACDE-FGHJ-KMNP"));
    EXPECT_EQ(unset.problems, (std::vector<RelayProblem>{RelayProblem::NoRelay, RelayProblem::NoRelay}));
    EXPECT_FALSE(nowhere.meetingAs());

    if (!RealRelay::available())
        GTEST_SKIP() << "twist3 (magic-wormhole-transit-relay) is not installed";
    RealRelay relay;
    ASSERT_TRUE(relay.start()) << relay.output().toStdString();
    const net::PartnerAddress at{"127.0.0.1", relay.port()};
    TestLoop loop;
    Told hostTold, guestTold;
    RelayInvitation host(at, {}, hostTold);
    RelayInvitation guest(at, std::chrono::seconds(4), guestTold);

    const std::optional<std::string> code = host.invite();
    ASSERT_TRUE(code);
    EXPECT_EQ(host.meetingAs(), relay::Role::Host);
    ASSERT_TRUE(guest.meetByCode(*code));
    ASSERT_TRUE(loop.runUntil([&] { return !hostTold.said.empty() && !guestTold.said.empty(); }, kGuard));
    EXPECT_EQ(hostTold.said, std::vector<std::string>{"met as host"});
    EXPECT_EQ(guestTold.said, std::vector<std::string>{"met as guest"});
    EXPECT_EQ(hostTold.names, std::vector<std::string>{*code + "|" + *code});
    EXPECT_FALSE(host.meetingAs());

    // Given up: told once, and nothing more of that meeting; a guest's code
    // nobody waits with is a wrong code.
    ASSERT_TRUE(host.invite());
    host.abandonJoining();
    EXPECT_EQ(host.meetingAs(), relay::Role::Host) << "only the guest's meeting goes with a dialog";
    host.abandon();
    host.abandon();
    EXPECT_EQ(hostTold.said, (std::vector<std::string>{"met as host", "host gave up"}));
    ASSERT_TRUE(guest.meetByCode("ACDE FGHJ KMNP"));
    ASSERT_TRUE(loop.runUntil([&] { return !guestTold.problems.empty(); }, kGuard));
    EXPECT_EQ(guestTold.problems, std::vector<RelayProblem>{RelayProblem::WrongCode});
    EXPECT_EQ(hostTold.said.size(), 2u);
    EXPECT_TRUE(hostTold.problems.empty());
}

}  // namespace
}  // namespace vexmoor::table::test
