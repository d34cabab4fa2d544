/*
 * Runs an InternetReach against a FakeRouter and checks both ends: the ReachView values it
 * announces, and the mappings and pinholes that end up in the RouterTable. A test prepares the
 * table and the config, calls start and then want, and waits on the views or the table, because
 * the work is done on another thread. While a reach is running, the table is used through waitFor,
 * change, mapsNow or under its mutex; plain access comes before start or after the reach is gone.
 */
#include "FakeRouter.h"
#include "ViewLog.h"

#include "wan/InternetReach.h"
#include "wan/Keeper.h"

#include <gtest/gtest.h>


namespace vexmoor::wan {
namespace {

using namespace std::chrono_literals;
using test::FakeRouter;
using test::RouterTable;
using test::Views;

// The reach is a local of each test and not a member here, so it is destroyed before the views and
// the address that its callbacks use.
class InternetReachTest : public ::testing::Test {
protected:
    std::shared_ptr<RouterTable> table = std::make_shared<RouterTable>();
    Views views;
    std::string ipv6 = "2a01:4f8::7";  // this computer's, as the reach finds it

    // The callback captures the fixture and reads ipv6 when the reach asks for it, so a test sets
    // ipv6 before calling start. A findIpv6 already in the config is replaced.
    std::unique_ptr<InternetReach> start(ReachConfig config = {})
    {
        config.findIpv6 = [this] { return ipv6; };
        return std::make_unique<InternetReach>(config, views.recorder(), std::make_unique<FakeRouter>(table));
    }
};

TEST_F(InternetReachTest, MapsWhatIsWantedAndRemovesWhatIsNot)
{
    auto reach = start();
    reach->want({1200, 1024});
    // The view carries the game's outside port only; the chat port 1024 shows up in the table but
    // not here.
    const ReachView reachable{Reachability::Reachable, "80.100.100.1", 1200, ipv6};
    ASSERT_TRUE(views.waitUntil([&](const ReachView& view) { return view == reachable; }));
    ASSERT_TRUE(table->waitFor([&] { return table->maps(1200, 1200) && table->maps(1024, 1024); }));
    ASSERT_TRUE(table->waitFor([&] { return table->letsIn(ipv6, 1200) && table->letsIn(ipv6, 1024); }));
    EXPECT_EQ(views.first(), (ReachView{Reachability::Searching, "", 0, ""}));

    reach->want({0, 1024});  // the game stopped listening, the chat did not
    // The state follows the game port: with that at 0 the view is Off, although the chat's mapping
    // is still kept.
    ASSERT_TRUE(views.waitFor(Reachability::Off));
    EXPECT_EQ(views.last(), ReachView{});
    ASSERT_TRUE(table->waitFor([&] { return !table->maps(1200, 1200) && !table->letsIn(ipv6, 1200); }));
    EXPECT_TRUE(table->mapsNow(1024, 1024));

    reach->want({});
    ASSERT_TRUE(table->waitFor([&] { return table->entries.empty() && table->pinholes.empty(); }));

    reach->want({1200, 1024});
    ASSERT_TRUE(table->waitFor([&] { return table->letsIn(ipv6, 1200) && table->letsIn(ipv6, 1024); }));
    // The destructor has to take everything back itself, so the table is checked right after it
    // with no waiting.
    reach.reset();
    std::lock_guard lock(table->mutex);
    EXPECT_TRUE(table->entries.empty());
    EXPECT_TRUE(table->pinholes.empty());
}

TEST_F(InternetReachTest, RenewsAtHalfTheLeaseAndMapsAgainWhatTheRouterForgot)
{
    table->grantedLease = 2s;  // renewed every second
    table->pinholeLease = 2s;
    auto reach = start();
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    int before = 0, renewedBefore = 0;
    // Both counters are read in one change, so they describe the same moment.
    table->change([&] { before = table->mapCalls, renewedBefore = table->pinholeRenewals; });
    // With a renewal every second, two more calls of each kind take about two seconds.
    ASSERT_TRUE(table->waitFor([&] { return table->mapCalls >= before + 2 && table->pinholeRenewals >= renewedBefore + 2; }));
    // The one opening took number 1 and left the counter at 2; a second opening would have made it
    // 3.
    table->change([&] { EXPECT_EQ(table->nextPinhole, 2); });  // renewed in place, never opened twice

    // The router restarted, and another computer's pinhole got the number ours had.
    table->change([&] { table->entries.clear(), table->pinholes = {{1, {"2a01:4f8::9", 1200, false}}}; });
    ASSERT_TRUE(table->waitFor([&] { return table->maps(1200, 1200) && table->letsIn(ipv6, 1200); }));
    // Number 1 now belongs to the neighbour, so a number alone does not prove a pinhole is ours.
    // Ours must be opened anew and the neighbour's left as it is.
    table->change([&] { EXPECT_TRUE(table->letsIn("2a01:4f8::9", 1200)); });
    // Searching, Reachable, then the IPv6 address as well; renewals that
    // change nothing are not news.
    EXPECT_EQ(views.count(), 3u);
}

TEST_F(InternetReachTest, TakesAnotherOutsidePortWhenAnotherComputerHasIt)
{
    const std::uint16_t alternative = Keeper::alternativePort(1200, 0);
    // Entries are keyed by outside port and hold the inside port and whether the mapping is this
    // computer's. With false, 1200 is taken by someone else.
    table->entries[1200] = {1200, false};
    {
        auto reach = start();
        reach->want({1200, 0});
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        EXPECT_EQ(views.last().gamePort, alternative);
        EXPECT_TRUE(table->mapsNow(alternative, 1200));
    }
    // Our own ports all taken as well: any port the router offers.
    for (int attempt = 0; attempt < Keeper::alternativesTried; ++attempt)
        table->entries[Keeper::alternativePort(1200, attempt)] = {1200, false};
    // Emptied between the parts, once the earlier reach is gone, so its Reachable is not taken for
    // the next one's.
    views.seen.clear();
    {
        auto reach = start();
        reach->want({1200, 0});
        ASSERT_TRUE(table->waitFor([&] { return table->maps(50000, 1200); }));
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        // The view must give the port a partner has to dial, 50000, and not the 1200 the game
        // listens on.
        EXPECT_EQ(views.last().gamePort, 50000);
    }
    // Only the alternatives are freed. Outside port 1200 stays with the other computer, so the
    // last part needs an alternative again.
    for (int attempt = 0; attempt < Keeper::alternativesTried; ++attempt)
        table->entries.erase(Keeper::alternativePort(1200, attempt));
    // A copy that crashed left its mapping: the next one renews that same
    // mapping instead of adding a second.
    table->entries[alternative] = {1200, true};
    views.seen.clear();
    auto reach = start();
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    EXPECT_EQ(views.last().gamePort, alternative);
    std::lock_guard lock(table->mutex);
    // The other computer's 1200 and our renewed alternative make two; a mapping added beside the
    // old one would make three.
    EXPECT_EQ(table->entries.size(), 2u);
}

TEST_F(InternetReachTest, ShowsWhyNothingIsMapped)
{
    const struct {
        std::optional<std::string> address;
        bool refuse;
        Reachability state;
        std::string shown;
    } cases[] = {
        {std::nullopt, false, Reachability::NoRouter, ""},
        {"100.64.12.1", false, Reachability::BehindAnotherNat, ""},
        {"192.168.1.1", false, Reachability::BehindAnotherNat, ""},
        {"0.0.0.0", false, Reachability::BehindAnotherNat, ""},
        {"80.100.100.1", true, Reachability::Refused, "80.100.100.1"},
        {"80.100.100.180.", false, Reachability::Refused, ""},  // a router's nonsense
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.value_or("(no answer)"));
        table = std::make_shared<RouterTable>();
        table->address = c.address;
        table->refuse = c.refuse;
        views.seen.clear();
        auto reach = start();
        reach->want({1200, 1024});
        ASSERT_TRUE(views.waitFor(c.state));
        // The IPv6 firewall is another matter: its pinhole opens all the same.
        const ReachView expected{c.state, c.shown, 0, c.address ? ipv6 : ""};
        // The state can be announced before the pinhole is open, so the complete view is waited
        // for separately.
        EXPECT_TRUE(views.waitUntil([&](const ReachView& view) { return view == expected; }));
        reach.reset();
        EXPECT_TRUE(table->entries.empty());
        // Only the refusing router gets a mapping call at all. An address that is missing, inner
        // or malformed must stop the reach before it asks.
        if (!c.refuse) {
            EXPECT_EQ(table->mapCalls, 0);
        }
    }
}

TEST_F(InternetReachTest, OffersTheIpv6AddressOnlyWhereAPartnerGetsThrough)
{
    using Firewall = RouterTable::Firewall;
    // An address is worth offering if the firewall is open or a pinhole was made. Closed needs the
    // pinhole, Open does not, and Refusing and Absent leave nothing to offer.
    const struct {
        Firewall firewall;
        std::string computers;  // this computer's IPv6 address
        std::string offered;
        bool pinhole;
    } cases[] = {
        {Firewall::Closed, "2a01:4f8::7", "2a01:4f8::7", true},
        {Firewall::Open, "2a01:4f8::7", "2a01:4f8::7", false},
        {Firewall::Refusing, "2a01:4f8::7", "", false},
        {Firewall::Absent, "2a01:4f8::7", "", false},
        {Firewall::Closed, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.firewall));
        SCOPED_TRACE(c.computers);
        table = std::make_shared<RouterTable>();
        table->firewall = c.firewall;
        ipv6 = c.computers;
        views.seen.clear();
        auto reach = start();
        reach->want({1200, 0});
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        if (!c.offered.empty()) {
            ASSERT_TRUE(views.waitUntil([&](const ReachView& view) { return view.ipv6Address == c.offered; }));
        } else if (!c.computers.empty()) {
            // That no address is offered means something only after the router has been asked, so
            // the test waits for the first pinhole call.
            ASSERT_TRUE(table->waitFor([&] { return table->pinholeCalls > 0; }));
        }
        // Checked before the reset, because the destructor removes the pinhole.
        table->change([&] { EXPECT_EQ(table->letsIn(c.computers, 1200), c.pinhole); });
        reach.reset();  // everything is told by now
        if (c.offered.empty()) {
            // Every view is checked and not just the last, since even a briefly offered address
            // would be wrong.
            for (const ReachView& view : views.seen)
                EXPECT_EQ(view.ipv6Address, "");
        }
        if (c.computers.empty()) {
            EXPECT_EQ(table->pinholeCalls, 0);
        }
    }

    // The router forgets the pinhole and opens no other: the address is
    // withdrawn at the next renewal, while IPv4 stays reachable.
    table = std::make_shared<RouterTable>();
    table->pinholeLease = 2s;
    ipv6 = "2a01:4f8::7";
    views.seen.clear();
    auto reach = start();
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitUntil([&](const ReachView& view) { return view.ipv6Address == ipv6; }));
    // Both changes go in together, so no renewal can fall between them and open a new pinhole.
    table->change([&] { table->pinholes.clear(), table->firewall = Firewall::Refusing; });
    ASSERT_TRUE(views.waitUntil([](const ReachView& view) { return view.ipv6Address.empty(); }));
    EXPECT_EQ(views.last().state, Reachability::Reachable);
}

TEST_F(InternetReachTest, FindsARouterThatAnswersLater)
{
    table->address.reset();
    ReachConfig config;
    config.retry = 1s;
    auto reach = start(config);
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitFor(Reachability::NoRouter));
    // No second want follows: the reach must ask again by itself when the one-second retry is
    // over.
    table->change([&] { table->address = "80.100.100.1"; });
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    EXPECT_TRUE(table->mapsNow(1200, 1200));
}

TEST_F(InternetReachTest, NeitherWantNorTheDestructorWaitsForARouterThatHangs)
{
    table->hang = true;
    ReachConfig config;
    config.exitBudget = 200ms;
    auto reach = start(config);
    reach->want({1200, 0});
    // The call must already be stuck inside the router; otherwise the steps below could finish
    // before the hang began and prove nothing.
    ASSERT_TRUE(table->waitFor([&] { return table->inside; }));

    const auto began = std::chrono::steady_clock::now();
    reach->want({0, 0});
    reach->want({1200, 1024});
    reach.reset();
    // The limit of 5s is far above the 200ms budget, so a slow machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    const std::size_t announced = views.count();

    // The router wakes up after all: the thread finishes on its own, tells
    // nobody, and frees the router.
    table->change([&] { table->hang = false; });
    ASSERT_TRUE(table->waitFor([&] { return table->destroyed; }));
    EXPECT_EQ(views.count(), announced);
    // The router is destroyed by now, so no lock is needed. What was wanted during the hang must
    // not have left a mapping behind.
    EXPECT_TRUE(table->entries.empty());
}

}  // namespace
}  // namespace vexmoor::wan
