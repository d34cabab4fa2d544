// The layer against a home router's IPv6 firewall: miniupnpd with pinholes
// in the router namespace of tests/support/router_lab.sh (with lab_ipv6),
// this program in the home namespace. Run by run_pinhole_lab.sh.
#include "ViewLog.h"
#include "lab/LabShell.h"

#include "wan/InternetReach.h"
#include "wan/UpnpRouter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vexmoor::wan {
namespace {

using test::Views;

constexpr std::uint16_t gamePort = 1200;
const std::string home = "2a02:db0:77::2";  // the home namespace's global address

bool partnerConnects()
{
    int status = 0;
    lab("lab_partner_connects " + home + " " + std::to_string(gamePort), &status);
    return status == 0;
}

std::string pinholes()
{
    return lab("lab_pinholes");
}

class PinholeLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("LAB_DIR"))
            GTEST_SKIP() << "run by run_pinhole_lab.sh inside the lab";
        routerWith();
        ASSERT_GE(listener, 0);
    }
    // The router started afresh with these configuration lines.
    void routerWith(const std::string& options = "")
    {
        int status = 0;
        const std::string output = lab("lab_router_stop && lab_router_start ext_ifname6=rwan " + options, &status);
        ASSERT_EQ(status, 0) << output;
    }
    void TearDown() override
    {
        reach.reset();
        ::close(listener);
    }

    void start()
    {
        reach = std::make_unique<InternetReach>(ReachConfig{}, views.recorder(), makeHomeRouter());
        reach->want({gamePort, 0});
    }
    bool offered()
    {
        return views.waitUntil([](const ReachView& view) { return view.ipv6Address == home; });
    }

    // The game server's socket: partners' connections complete in its
    // backlog without an accept.
    int listener = listenOn(AF_INET6, gamePort);
    Views views;
    std::unique_ptr<InternetReach> reach;
};

TEST_F(PinholeLab, APartnerGetsThroughTheFirewallOnlyWhileThePinholeIsOpen)
{
    ASSERT_FALSE(partnerConnects());  // the firewall refuses what nobody asked for

    start();
    ASSERT_TRUE(offered());
    EXPECT_EQ(pinholes(), home + " 1200\n");
    EXPECT_TRUE(partnerConnects());

    reach->want({});
    ASSERT_TRUE(eventually([] { return pinholes().empty(); }));
    EXPECT_FALSE(partnerConnects());
    EXPECT_EQ(views.last(), ReachView{});

    // And at the end, when the window closes with the game still listening.
    reach->want({gamePort, 0});
    ASSERT_TRUE(eventually([] { return !pinholes().empty(); }));
    reach.reset();
    EXPECT_EQ(pinholes(), "");
    EXPECT_FALSE(partnerConnects());
}

TEST_F(PinholeLab, APinholeLeftFromBeforeIsTakenOverAndClosedAtTheEnd)
{
    // A copy that crashed left its pinhole to the same address and port:
    // the router hands the next copy that same one, not a second.
    int status = 0;
    const std::string output = lab("lab_home upnpc -6 -A '' 0 " + home + " 1200 TCP 3600", &status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(pinholes(), home + " 1200\n");

    start();
    ASSERT_TRUE(offered());
    EXPECT_EQ(pinholes(), home + " 1200\n");
    EXPECT_TRUE(partnerConnects());
    reach.reset();
    EXPECT_EQ(pinholes(), "");
}

TEST_F(PinholeLab, AnIgdOfVersionOneHasNoPinholesToOffer)
{
    // The same router describing itself as version 1 leaves out the IPv6
    // firewall service; its pinhole is then unsupported, not refused.
    const struct {
        const char* options;
        PinholeResult::Outcome outcome;
    } cases[] = {
        {"", PinholeResult::Outcome::Opened},
        {"force_igd_desc_v1=yes", PinholeResult::Outcome::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        routerWith(c.options);
        UpnpRouter router;
        const PinholeResult result = router.openPinhole(home, gamePort, std::chrono::seconds(3600));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(partnerConnects(), c.outcome == PinholeResult::Outcome::Opened);
        if (result.outcome == PinholeResult::Outcome::Opened)
            router.closePinhole(result.id);
        EXPECT_EQ(pinholes(), "");
    }
}

}  // namespace
}  // namespace vexmoor::wan
