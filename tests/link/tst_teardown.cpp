#include "LinkFixture.h"
#include "link/Connection.h"
#include "net/LineReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <thread>

namespace vexmoor::link {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// A copy that may host a partner and join a plain host at the same time.
struct Teardown : LinkFixture {
    PeerSocket listenAndPartner()
    {
        link().listen();
        return partner();
    }
};

TEST_F(Teardown, DisconnectOnAJoinerEndsTheClient)
{
    PeerSocket h = join();
    const std::size_t before = window.calls.size();
    link().breakLink();
    EXPECT_EQ(window.since(before),
              (Calls{"chat:1", "status:Listening", "status:Listening", "sound:disconnect", "beep"}));
    EXPECT_TRUE(h.sawClose());
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
}

TEST_F(Teardown, DisconnectOnAHostWithTwoLinksDropsOnlyTheHostedOne)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    ASSERT_TRUE(link().hosting());
    const std::size_t before = window.calls.size();
    link().breakLink();
    EXPECT_EQ(window.since(before),
              (Calls{"chat:1", "status:Listening", "status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(p.sawClose());
    EXPECT_TRUE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(h.sawClose(50ms));
}

// The partner's leaving is told by the time the call returns.
TEST_F(Teardown, FormDeactivateOnAHostDropsThePartnerAndStopsListening)
{
    PeerSocket p = listenAndPartner();
    const std::size_t before = window.calls.size();
    link().endForDialog();
    EXPECT_EQ(window.since(before), (Calls{"status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(p.sawClose());
    EXPECT_FALSE(link().serverActive());
}

TEST_F(Teardown, FormDeactivateOnAJoinerDisconnects)
{
    PeerSocket h = join();
    const std::size_t before = window.calls.size();
    link().endForDialog();
    EXPECT_EQ(window.since(before), (Calls{"status:Listening", "sound:disconnect", "beep"}));
    EXPECT_TRUE(h.sawClose());
    // Nothing was open any more: a second one changes nothing.
    link().endForDialog();
    EXPECT_EQ(window.since(before).size(), 3u);
}

TEST_F(Teardown, ExitEndsTheJoinedLink)
{
    PeerSocket h = join();
    link().endForExit();
    EXPECT_FALSE(link().clientConnected());
    EXPECT_TRUE(window.saw("chat:0"));
    EXPECT_TRUE(h.sawClose());
}

TEST_F(Teardown, ExitWithTwoLinksEndsBoth)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    link().endForExit();
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    EXPECT_TRUE(h.sawClose());
    EXPECT_TRUE(p.sawClose());
}

// Partners stopped in the middle of a line: leaving does not wait for the
// rest, nor call it a link error.
TEST_F(Teardown, ExitWhileAPartnerIsMidLine)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    p.send("5");
    h.send("6");
    ui.runFor(50ms);  // the halves are read by now, most likely; either way the same must follow
    link().endForExit();
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    ui.runFor(50ms);
    for (const std::string& call : window.calls)
        EXPECT_EQ(call.rfind("problem:", 0), std::string::npos) << call;
}

// A partner floods while the link hands its lines on, a turn at a time:
// closing ends it at once, and nothing more is handed on.
class FloodingPartner : public Teardown, public ::testing::WithParamInterface<bool> {};

TEST_P(FloodingPartner, CloseEndsTheLinkAtOnce)
{
    const bool joined = GetParam();
    PeerSocket p = joined ? join() : listenAndPartner();
    long long taken = 0;
    window.takeLine = [&](const std::string&) { ++taken; };
    std::atomic<bool> stop{false};
    std::thread flood([&stop, fd = p.fd()] {
        const std::string burst(3000, '\n');
        while (!stop && ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    const auto lines = [&] { return joined ? link().joinedLink() : link().hostedLink(); };
    ASSERT_TRUE(lines());
    // Held back: lines waited while a turn's worth was handed on.
    EXPECT_TRUE(ui.runUntil([&] { return lines()->mostEverWaiting() > 0 && taken > 10'000; }));
    link().close();
    const long long atClose = taken;
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(link().clientConnected());
    EXPECT_TRUE(p.sawClose());
    EXPECT_EQ(taken, atClose);
    stop = true;
    flood.join();
}

INSTANTIATE_TEST_SUITE_P(Sides, FloodingPartner, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joined" : "Hosted"; });

// The window's handlers may end the link from inside a call the link makes
// to it (a window being closed, say): the link is gone at once, says nothing
// more, and nothing it was doing goes on with what was freed.
struct ReentrantCase {
    const char* name;
    bool joined;
    const char* trigger;  // the window call inside which the link is closed
    int nth;              // at its nth time
    std::function<void(PeerSocket&)> partnerDoes;
};
void PrintTo(const ReentrantCase& c, std::ostream* os) { *os << c.name; }

class CloseFromInside : public Teardown, public ::testing::WithParamInterface<ReentrantCase> {};

TEST_P(CloseFromInside, EndsTheLinkWithNothingMore)
{
    const ReentrantCase& c = GetParam();
    std::size_t closedAt = 0;
    int seen = 0;
    window.onCall = [&](const std::string& call) {
        if (call == c.trigger && ++seen == c.nth) {
            closedAt = window.calls.size();
            link().close();
        }
    };
    std::optional<PeerSocket> p;
    if (c.joined) {
        link().connectToPartner();
        p = host.accept();
    } else {
        link().listen();
        p = PeerSocket::connectTo(link().listenPort());
    }
    ASSERT_TRUE(p);
    if (c.partnerDoes)
        c.partnerDoes(*p);
    ASSERT_TRUE(ui.runUntil([&] { return closedAt != 0; })) << c.trigger;
    EXPECT_TRUE(p->sawClose());
    ui.runFor(50ms);
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    // Only the leaving may follow, and what the window itself does with
    // the line it was given.
    for (const std::string& call : window.since(closedAt))
        for (const char* fromTheLink : {"line:", "newGame", "beep", "problem:", "status:Conn", "sound:connect"})
            EXPECT_NE(call.rfind(fromTheLink, 0), 0u) << call << " after the close";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseFromInside,
    ::testing::Values(
        ReentrantCase{"HostedArrival", false, "newGame", 1, nullptr},
        ReentrantCase{"HostedLine", false, "line:5", 1, [](PeerSocket& p) { p.send("5\r\n6\r\n"); }},
        ReentrantCase{"HostedError", false, "problem:HostingError Max line length exceeded.", 1,
                      [](PeerSocket& p) { p.send(std::string(net::kMaxLineLength + 1, 'x')); }},
        // The last of the connect effects; the first "listen:0" came as
        // the joining began.
        ReentrantCase{"JoinedArrival", true, "listen:0", 2, nullptr},
        ReentrantCase{"JoinedLine", true, "line:5", 1, [](PeerSocket& p) { p.send("5\r\n6\r\n"); }},
        ReentrantCase{"JoinedEnd", true, "beep", 1, [](PeerSocket& p) { p.shutdownWrite(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexmoor::link
