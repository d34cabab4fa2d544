#include "LinkFixture.h"
#include "link/HandOff.h"

#include <gtest/gtest.h>

#include <atomic>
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
              (Calls{"chat:1", "status:Listening", "status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(h.sawClose());
    EXPECT_TRUE(ui.runUntil([&] { return !link().receiveThreadRunning(); }));
    EXPECT_FALSE(link().serverActive());
}

TEST_F(Teardown, DisconnectOnAHostWithTwoLinksDropsOnlyTheHostedOne)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    ASSERT_TRUE(link().hosting());
    const std::size_t before = window.calls.size();
    link().breakLink();
    EXPECT_TRUE(p.sawClose());
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    EXPECT_EQ(window.since(before),
              (Calls{"chat:1", "status:Listening", "status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(h.sawClose(50ms));
}

TEST_F(Teardown, FormDeactivateOnAHostDropsThePartnerAndStopsListening)
{
    PeerSocket p = listenAndPartner();
    link().endForDialog();
    EXPECT_TRUE(p.sawClose());
    EXPECT_FALSE(link().serverActive());
    EXPECT_TRUE(runUntilSeen("sound:disconnect"));
}

TEST_F(Teardown, FormDeactivateOnAJoinerDisconnects)
{
    PeerSocket h = join();
    const std::size_t before = window.calls.size();
    link().endForDialog();
    EXPECT_EQ(window.since(before), (Calls{"status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(h.sawClose());
    // Nothing was open any more: a second one changes nothing.
    link().endForDialog();
    EXPECT_EQ(window.since(before).size(), 2u);
}

TEST_F(Teardown, ExitWhileTheReceiveThreadRunsWaitsForIt)
{
    PeerSocket h = join();
    link().endForExit();
    EXPECT_FALSE(link().receiveThreadRunning());
    EXPECT_FALSE(link().clientConnected());
    EXPECT_TRUE(window.saw("chat:0"));
    EXPECT_TRUE(h.sawClose());
}

TEST_F(Teardown, ExitWithTwoLinksEndsBoth)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    link().endForExit();
    EXPECT_FALSE(link().receiveThreadRunning());
    EXPECT_TRUE(h.sawClose());
    EXPECT_TRUE(p.sawClose());
}

// A partner that stops in the middle of a line holds the pump inside its
// read; leaving must not wait for the rest, nor call it a link error.
TEST_F(Teardown, ExitWhileAPartnerIsMidLine)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    p.send("5");
    h.send("6");
    std::this_thread::sleep_for(30ms);  // both pumps are inside their read by now
    link().endForExit();
    EXPECT_FALSE(link().receiveThreadRunning());
    EXPECT_FALSE(link().serverActive());
    ui.runUntil([&] { return ui.pending() == 0; });
    for (const std::string& call : window.calls)
        EXPECT_EQ(call.rfind("problem:", 0), std::string::npos) << call;
}

// A flooding partner fills the hand-off, and the UI side here applies
// nothing: the network thread then sleeps without watching its socket, and
// the teardown must still wake it.
class FloodingPartner : public Teardown, public ::testing::WithParamInterface<bool> {};

TEST_P(FloodingPartner, ShutdownEndsTheHeldBackThread)
{
    const bool joined = GetParam();
    PeerSocket p = joined ? join() : listenAndPartner();
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string burst(3000, '\n');
        try {
            while (!stop)
                p.send(burst);
        } catch (const std::exception&) {
            // our end went away
        }
    });
    const auto lines = joined ? link().joinedLines() : link().hostedLines();
    ASSERT_TRUE(lines);
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (!lines->full() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(lines->full());
    link().close();
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(link().receiveThreadRunning());
    stop = true;
    flood.join();
}

INSTANTIATE_TEST_SUITE_P(Sides, FloodingPartner, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joined" : "Hosted"; });

}  // namespace
}  // namespace vexmoor::link
