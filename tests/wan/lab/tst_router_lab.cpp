// The layer against a real home router: miniupnpd in the router namespace
// of tests/support/router_lab.sh, this program in the home namespace. Run
// by run_router_lab.sh, which makes the lab and hands it over in LAB_DIR.
#include "ViewLog.h"
#include "lab/LabShell.h"

#include "wan/InternetReach.h"
#include "wan/Keeper.h"
#include "wan/PublicAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

namespace vexmoor::wan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Views;

// What the router forwards now: outside port -> "address:port".
std::map<int, std::string> mappings()
{
    // Reads pairs until one fails to parse, so a command that prints nothing gives an empty map.
    std::map<int, std::string> found;
    std::istringstream lines(lab("lab_mappings"));
    int port = 0;
    std::string target;
    while (lines >> port >> target)
        found[port] = target;
    return found;
}

bool behindCarrierGradeNat()
{
    const char* cgn = std::getenv("LAB_CGN");
    return cgn && std::string(cgn) == "1";
}

// A listener in home on `port`, as the game server would be.
class Listener {
public:
    // A failed listen leaves -1 here, so tests check ok() before they let the partner connect.
    explicit Listener(std::uint16_t port) : socket_(listenOn(AF_INET, port)) {}
    ~Listener() { ::close(socket_); }
    bool ok() const { return socket_ >= 0; }

    // The partner in the internet namespace connects to the router's
    // outside address and sends a line; returns "peer-address line".
    std::string partnerSays(std::uint16_t outsidePort, const std::string& line)
    {
        // lab() returns only when its command has ended, so the partner runs on a thread of its
        // own while this one accepts. `line` goes into the shell unquoted and has to be a plain
        // word.
        std::thread partner([&] {
            lab("timeout 20 ip netns exec vxi-$(lab_tag) bash -c 'exec 3<>/dev/tcp/$(cat $LAB_DIR/wan)/"
                + std::to_string(outsidePort) + "; echo " + line + " >&3; sleep 1'");
        });
        timeval limit{20, 0};
        // On Linux this limit holds for accept() too: if nobody connects within 20 seconds, the
        // accept fails and the result is empty instead of the test hanging.
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int connection = ::accept(socket_, reinterpret_cast<sockaddr*>(&peer), &length);
        std::string heard;
        if (connection >= 0) {
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            char c = 0;
            // Reads byte by byte up to the newline, which is dropped; a closed connection or the
            // time limit ends the line as well.
            while (::read(connection, &c, 1) == 1 && c != '\n')
                heard += c;
            ::close(connection);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            heard = std::string(text) + " " + heard;
        }
        // The thread uses this call's parameters by reference, so it must end before they go.
        partner.join();
        return heard;
    }

private:
    int socket_;
};

// Holds one reach and the views it announces. A test first brings the router into the state it
// needs, then calls start(), and only then want(), since start() alone asks for no port.
class RouterLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("LAB_DIR"))
            GTEST_SKIP() << "run by run_router_lab.sh inside the lab";
        // Each lab runs only the tests of its own kind. The virtual call works here because
        // SetUp() runs after the derived fixture is constructed.
        if (behindCarrierGradeNat() != isCarrierGradeNatTest())
            GTEST_SKIP() << "for the other lab";
    }
    void TearDown() override { reach.reset(); }
    virtual bool isCarrierGradeNatTest() const { return false; }

    // The router started afresh with these configuration lines.
    void routerWith(const std::string& options = "")
    {
        int status = 0;
        // The short minimum lifetime goes with every start because the renewal test asks for
        // leases of 20 seconds. A failed assertion below leaves only this helper, not the test
        // that called it.
        const std::string output = lab("lab_router_stop && lab_router_start min_lifetime=1 " + options, &status);
        ASSERT_EQ(status, 0) << output;
    }

    void start(ReachConfig config = {})
    {
        // This replaces any IPv6 finder in the config passed in, so the test about IPv6 builds its
        // reach without start().
        config.findIpv6 = [] { return std::string(); };
        // The new reach is built before the assignment destroys an old one. Tests that loop
        // therefore reset `reach` first, or two would run side by side.
        reach = std::make_unique<InternetReach>(config, views.recorder(), makeHomeRouter());
    }

    // Declared before `reach` and so destroyed after it, because the recorder given to the reach
    // points into `views`.
    Views views;
    std::unique_ptr<InternetReach> reach;
};

TEST_F(RouterLab, MapsWhileWantedThePartnerGetsThroughAndTheReachRemovesItAtTheEnd)
{
    routerWith();
    start();
    reach->want({1200, 1024});
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    EXPECT_EQ(views.last(), (ReachView{Reachability::Reachable, "80.100.100.1", 1200, ""}));
    // The view names only the game port, so the second mapping is awaited at the router itself.
    ASSERT_TRUE(eventually([] {
        const auto now = mappings();
        return now.count(1200) && now.count(1024);
    }));
    EXPECT_EQ(mappings().at(1200), "192.168.77.2:1200");
    EXPECT_EQ(mappings().at(1024), "192.168.77.2:1024");

    Listener game(1200);
    ASSERT_TRUE(game.ok());
    EXPECT_EQ(game.partnerSays(1200, "move"), "80.100.100.2 move");

    const auto began = Clock::now();
    // Destroying the reach is what takes the mappings away, and it is timed because whoever closes
    // the program waits for it.
    reach.reset();
    const auto took = Clock::now() - began;
    std::printf("the reach removed its mappings and ended in %.0f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(eventually([] { return mappings().empty(); }, 10s));
}

TEST_F(RouterLab, RenewsAShortLeaseAndMapsAgainAfterTheRouterRestarts)
{
    routerWith();
    ReachConfig config;
    // Renewed at half its time, a lease this short still leaves a busy
    // machine ten seconds for the renewal.
    config.lease = 20s;
    start(config);
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    // Past the first lease's end the mapping never lapses: it was renewed.
    const auto until = Clock::now() + config.lease * 3 / 2;
    // With a lease of 20 seconds this watches for 30, ten seconds past the end of the first lease,
    // looking about twice a second.
    while (Clock::now() < until) {
        ASSERT_TRUE(mappings().count(1200)) << "the mapping lapsed";
        std::this_thread::sleep_for(500ms);
    }

    routerWith();  // forgets every mapping
    ASSERT_TRUE(mappings().empty());
    ASSERT_TRUE(eventually([] { return mappings().count(1200) == 1; }));
    // waitFor() looks at the last view told, so this also passes at once if the reach never
    // announced a loss.
    EXPECT_TRUE(views.waitFor(Reachability::Reachable));

    // Gone in the middle of a lease: found missing at the renewal.
    lab("lab_router_stop");
    EXPECT_TRUE(views.waitFor(Reachability::NoRouter));
    const auto ending = Clock::now();
    reach.reset();
    EXPECT_LT(Clock::now() - ending, 5s);
}

TEST_F(RouterLab, ARouterThatAnswersNonsenseIsNeverTakenAtItsWord)
{
    lab("lab_router_stop && lab_router_spawn garbage python3 \"$LAB_GARBAGE\" 192.168.77.1 && sleep 1");
    for (int run = 0; run < 4; ++run) {
        // Without this, waitForAnswer() would be satisfied by the previous run's last view.
        // Clearing without the mutex relies on no reach being alive between runs.
        views.seen.clear();
        start();
        reach->want({1200, 1024});
        // Three runs wait for the verdict; the fourth destroys the reach after two seconds,
        // whether or not it has one.
        if (run < 3) {
            ASSERT_TRUE(views.waitForAnswer());
            const ReachView view = views.last();
            std::printf("a router answering nonsense: state %d, address \"%s\"\n", static_cast<int>(view.state),
                        view.publicAddress.c_str());
            EXPECT_NE(view.state, Reachability::Reachable);
            // A made-up answer may leave the address empty, but an address that is shown must at
            // least be classified as public.
            EXPECT_TRUE(view.publicAddress.empty()
                        || classifyOutsideAddress(view.publicAddress) == AddressKind::Public)
                << view.publicAddress;
        } else {
            std::this_thread::sleep_for(2s);  // in the middle of a slow answer, or near it
        }
        const auto ending = Clock::now();
        reach.reset();
        EXPECT_LT(Clock::now() - ending, 5s);
    }
    // Ends the process under the name it was spawned with, so that it does not answer in place of
    // the router in later tests.
    lab("lab_router_kill garbage");
}

TEST_F(RouterLab, NoRouterIsToldAndNothingWaitsForIt)
{
    lab("lab_router_stop");
    start();
    const auto began = Clock::now();
    reach->want({1200, 1024});
    // want() must return without waiting for the search, whose result arrives later as a view.
    EXPECT_LT(Clock::now() - began, 1s);
    ASSERT_TRUE(views.waitFor(Reachability::NoRouter));
    EXPECT_EQ(views.last(), (ReachView{Reachability::NoRouter, "", 0, ""}));

    const auto ending = Clock::now();
    // Withdraws the ports and ends the reach right after, so both have to finish quickly with no
    // router to answer.
    reach->want({0, 0});
    reach.reset();
    EXPECT_LT(Clock::now() - ending, 5s);
}

TEST_F(RouterLab, TakesAnotherPortWhenAnotherHomeComputerHasIt)
{
    for (const std::string protocol : {"NAT-PMP", "UPnP IGD"}) {
        SCOPED_TRACE(protocol);
        routerWith(protocol == "NAT-PMP" ? "secure_mode=no" : "secure_mode=no enable_natpmp=no");
        int status = 0;
        const std::string output =
            lab("lab_home upnpc -e other -a 192.168.77.3 1200 1200 TCP 3600", &status);
        ASSERT_EQ(status, 0) << output;
        ASSERT_EQ(mappings().at(1200), "192.168.77.3:1200");

        views.seen.clear();
        start();
        reach->want({1200, 0});
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        // Which port the reach falls back to is left open here, so the rest of the round uses the
        // one it announced.
        const std::uint16_t port = views.last().gamePort;
        EXPECT_NE(port, 1200);
        EXPECT_EQ(views.last().publicAddress, "80.100.100.1");
        ASSERT_TRUE(eventually([&] { return mappings().count(port) == 1; }));
        EXPECT_EQ(mappings().at(port), "192.168.77.2:1200");
        // The other computer's mapping must come through untouched.
        EXPECT_EQ(mappings().at(1200), "192.168.77.3:1200");

        Listener game(1200);
        ASSERT_TRUE(game.ok());
        EXPECT_EQ(game.partnerSays(port, "move"), "80.100.100.2 move");
        reach.reset();
        EXPECT_TRUE(eventually([&] { return mappings().count(port) == 0; }, 10s));
    }
}

TEST_F(RouterLab, ReplacesTheMappingACopyLeftBehindInsteadOfAddingOne)
{
    // 1200 belongs to another home computer; a copy that crashed left its
    // mapping on the port it took instead.
    const std::uint16_t left = Keeper::alternativePort(1200, 0);
    // One leftover for each protocol, both leading from port `left` to this computer's 1200. The
    // reach's port is compared with `left` below, so the fallback from 1200 has to come out the
    // same each time.
    const std::string leftovers[] = {
        "lab_home natpmpc -g 192.168.77.1 -a " + std::to_string(left) + " 1200 tcp 3600",
        "lab_home upnpc -e Vexmoor -a 192.168.77.2 1200 " + std::to_string(left) + " TCP 3600",
    };
    for (const std::string& leftover : leftovers) {
        SCOPED_TRACE(leftover);
        // The client named in the command decides which protocols the router offers.
        routerWith(leftover.find("natpmpc") != std::string::npos ? "secure_mode=no"
                                                                   : "secure_mode=no enable_natpmp=no");
        int status = 0;
        std::string output = lab("lab_home upnpc -e other -a 192.168.77.3 1200 1200 TCP 3600", &status);
        ASSERT_EQ(status, 0) << output;
        output = lab(leftover, &status);
        ASSERT_EQ(status, 0) << output;
        ASSERT_EQ(mappings().at(left), "192.168.77.2:1200");

        views.seen.clear();
        start();
        reach->want({1200, 0});
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        EXPECT_EQ(views.last().gamePort, left);
        const auto now = mappings();
        // Counts the mappings that lead to this computer's 1200. A reach that took a fresh port
        // beside the leftover would make it two.
        EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const auto& m) { return m.second == "192.168.77.2:1200"; }),
                  1);
        reach.reset();
    }
}

TEST_F(RouterLab, KeepsTheIpv6AddressToItselfWhenTheRouterOpensNoPinhole)
{
    // This router has no IPv6 and answers no pinhole call: whatever its
    // firewall does, a partner cannot be promised a way in.
    routerWith();
    // nodad skips duplicate address detection, so the address is usable at once when the reach
    // looks for it.
    lab("lab_home ip -6 addr add 2a02:db0:77::2/64 dev h0 nodad");
    ReachConfig config;
    // Built directly because start() would switch off the very search for an IPv6 address that is
    // tested here.
    reach = std::make_unique<InternetReach>(config, views.recorder(), makeHomeRouter());
    reach->want({1200, 0});
    ASSERT_TRUE(views.waitFor(Reachability::Reachable));
    // Ends the reach before the loop reads `seen` without the mutex. All views are checked, not
    // just the last, as an address shown briefly would count too.
    reach.reset();
    for (const ReachView& view : views.seen)
        EXPECT_EQ(view.ipv6Address, "");
    lab("lab_home ip -6 addr del 2a02:db0:77::2/64 dev h0");
}

TEST_F(RouterLab, MeasuresTheTimeFromWantToReachable)
{
    routerWith();
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        views.seen.clear();
        start();
        // The clock starts after the reach is built, so its construction is not part of the
        // measured time.
        const auto began = Clock::now();
        reach->want({1200, 0});
        ASSERT_TRUE(views.waitFor(Reachability::Reachable));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        reach.reset();
        // Each run has to begin with a router that holds no mapping, or it would measure something
        // else.
        ASSERT_TRUE(eventually([] { return mappings().empty(); }, 10s));
    }
    // The median and both extremes are read by position, which needs sorted times. The median is
    // the mean of the fifth and sixth of ten values, so its indices depend on the number of runs.
    std::sort(times.begin(), times.end());
    std::printf("want() to Reachable over %zu runs: median %.1f ms (fastest %.1f, slowest %.1f)\n", times.size(),
                (times[4] + times[5]) / 2, times.front(), times.back());
}

// Turns round the check in SetUp(), so these tests run only where LAB_CGN is 1 and are skipped in
// the plain lab.
class CarrierGradeNat : public RouterLab {
    bool isCarrierGradeNatTest() const override { return true; }
};

TEST_F(CarrierGradeNat, TheSharedAddressIsNotOfferedAndNothingIsMapped)
{
    // miniupnpd answers NAT-PMP's question with "network failure", and
    // UPnP IGD's as an IGD that is not connected.
    for (const std::string protocol : {"NAT-PMP", "UPnP IGD"}) {
        SCOPED_TRACE(protocol);
        // The first round leaves NAT-PMP on; the second turns it off, so the verdict has to come
        // through UPnP IGD.
        routerWith(protocol == "NAT-PMP" ? "" : "enable_natpmp=no");
        views.seen.clear();
        start();
        reach->want({1200, 1024});
        ASSERT_TRUE(views.waitFor(Reachability::BehindAnotherNat));
        EXPECT_EQ(views.last(), (ReachView{Reachability::BehindAnotherNat, "", 0, ""}));
        reach.reset();
        // Looks through every view, including those before the verdict, since the shared address
        // must not show even for a moment.
        for (const ReachView& view : views.seen)
            EXPECT_EQ(view.publicAddress.find("100.64."), std::string::npos);
        EXPECT_TRUE(mappings().empty());
    }
}

}  // namespace
}  // namespace vexmoor::wan
