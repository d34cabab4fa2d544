#include "LinkFixture.h"
#include "link/Connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

#include <optional>
#include <sys/resource.h>

namespace vexmoor::link {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

struct Hosting : LinkFixture {
    Hosting() { link().listen(); }
};

TEST_F(Hosting, ListenTwiceOnlyRewritesStatusAndCheck)
{
    EXPECT_EQ(window.calls, (Calls{"status:Listening", "listen:1"}));
    const std::uint16_t port = link().listenPort();
    link().listen();
    EXPECT_EQ(window.since(2), (Calls{"status:Listening", "listen:1"}));
    EXPECT_TRUE(link().serverActive());
    EXPECT_EQ(link().listenPort(), port);
}

// The arrival's effects come before anything the partner sends.
TEST_F(Hosting, PartnerArrivingStartsANewGameBeforeItsFirstLine)
{
    const std::size_t before = window.calls.size();
    PeerSocket p = PeerSocket::connectTo(link().listenPort());
    p.send("5\r\n");
    ASSERT_TRUE(runUntilSeen("line:5"));
    EXPECT_EQ(window.since(before), (Calls{"listen:0", "status:ConnectedTo 127.0.0.1", "sound:connect", "newGame",
                                           "line:5", "sound:message", "flash"}));
    EXPECT_TRUE(link().hosting());
    EXPECT_EQ(link().partnerAddress(), "127.0.0.1");
}

struct FirstLineCase {
    const char* name;
    const char* moves;       // the game played before the partner comes
    bool discardAfterwards;
    const char* firstBytes;  // what the partner receives at once
};

void PrintTo(const FirstLineCase& c, std::ostream* os) { *os << c.name; }

class ConnectTime : public Hosting, public ::testing::WithParamInterface<FirstLineCase> {};

TEST_P(ConnectTime, PartnerGetsWhatThePendingSlotHolds)
{
    const FirstLineCase& c = GetParam();
    play(c.moves);
    if (c.discardAfterwards)
        outbox.discard();
    PeerSocket p = partner();
    // Waiting for bytes that are due takes as long as it must; waiting for
    // none needs only a moment.
    EXPECT_EQ(p.receive(3, *c.firstBytes ? kDeadline : 300ms), c.firstBytes);
    EXPECT_EQ(p.receive(1, 50ms), "") << "one message only";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectTime,
    ::testing::Values(
        // A digit clicked with nobody there waits for the next partner.
        FirstLineCase{"DigitWithoutPartner", "E5", false, "5\r\n"},
        // The connect-time new game replaces the pending last move.
        FirstLineCase{"AfterDraw", "E1 R2 E3 R5 E4 R6 E8 R7 E9", false, "C\r\n"},
        FirstLineCase{"AfterLoss", "E1 R5 E2 R3 E9 R7", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line is applied as it is handed on: its sound and flash come
// before the next line is looked at.
TEST_F(Hosting, LinesFromOneSegmentAreAppliedInOrder)
{
    PeerSocket p = partner();
    const std::size_t before = window.calls.size();
    p.send("1\r\n\r\n\na\rb\r\n5 and more\r\n");
    ASSERT_TRUE(runUntilSeen("line:5 and more"));
    EXPECT_EQ(window.since(before), (Calls{"line:1", "sound:message", "flash", "line:", "line:", "line:a\rb",
                                           "line:5 and more", "sound:message", "flash"}));
    EXPECT_EQ(match.board().text(1), " O");
    EXPECT_EQ(match.board().text(5), " O");
    EXPECT_EQ(link().hostedLink()->linesHandedOn(), 5);

    match.playOwnMove(9);
    EXPECT_EQ(p.receive(3), "9\r\n");
}

TEST_F(Hosting, SecondPartnerIsClosedWithoutAByteWhileTheFirstPlays)
{
    PeerSocket first = partner();
    PeerSocket second = PeerSocket::connectTo(link().listenPort());
    EXPECT_TRUE(second.sawClose());

    first.send("4\r\n");
    EXPECT_TRUE(runUntilSeen("line:4"));
    outbox.post("3");
    EXPECT_EQ(first.receive(3), "3\r\n");
    EXPECT_EQ(window.count("sound:connect"), 1);
}

// A partner who closes after a flood of lines is still leaving while they
// are handed on, a turn at a time; the next one to come waits for that,
// and nothing of the first is lost.
TEST_F(Hosting, NextPartnerWaitsWhileTheLastOnesLinesAreHandedOn)
{
    PeerSocket first = partner();
    std::string lines;
    for (int i = 0; i < 20 * Connection::kLinesPerTurn; ++i)
        lines += "x\r\n";  // no move: nothing is answered
    first.send(lines);
    first.close();
    // Its close is read with its lines, in one read; the lines then take
    // twenty turns. The second partner comes after the first of them.
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (window.count("line:x") == 0 && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents();  // one pass, not a span of time
    ASSERT_GT(window.count("line:x"), 0);
    ASSERT_LT(window.count("line:x"), 20 * Connection::kLinesPerTurn);
    PeerSocket second = PeerSocket::connectTo(link().listenPort());
    ASSERT_TRUE(ui.runUntil([&] { return window.count("newGame") == 2; }));
    EXPECT_EQ(window.count("line:x"), 20 * Connection::kLinesPerTurn);
    const auto calls = window.since(0);
    const auto left = std::find(calls.begin(), calls.end(), "sound:disconnect");
    ASSERT_NE(left, calls.end());
    EXPECT_EQ(std::count(left, calls.end(), "line:x"), 0) << "a line of the first after it left";
    EXPECT_EQ(std::count(left, calls.end(), "sound:connect"), 1) << "the second came after the first left";
    EXPECT_FALSE(second.sawClose(std::chrono::milliseconds(50)));
}

TEST_F(Hosting, PartnerLeavingBetweenLinesIsNoError)
{
    PeerSocket p = partner();
    const std::size_t before = window.calls.size();
    p.close();
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    EXPECT_EQ(window.since(before), (Calls{"status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(link().hosting());

    PeerSocket next = partner();
    EXPECT_EQ(window.count("newGame"), 2);
}

class HostingError : public Hosting, public ::testing::WithParamInterface<WireFault> {};

TEST_P(HostingError, IsReportedAndEndsTheConnection)
{
    PeerSocket p = partner();
    const std::size_t before = window.calls.size();
    inflict(p, GetParam());
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    EXPECT_EQ(window.since(before), (Calls{"status:InternalError",
                                           std::string("problem:HostingError ") + GetParam().error,
                                           "status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(p.sawClose());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostingError,
    ::testing::ValuesIn(wireFaults()),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hosting, PortInUseIsToldAndNothingClaimsToListen)
{
    FakeWindow otherWindow;
    vexmoor::test::FeedbackRecorder otherFeedback{otherWindow.calls};
    Outbox otherOutbox;
    GameLink other(otherWindow, otherFeedback, otherOutbox, LinkConfig{link().listenPort(), 0, hostFile});
    other.listen();
    EXPECT_FALSE(other.serverActive());
    EXPECT_EQ(otherWindow.calls, (Calls{"status:Listening", "status:ListenFailed", "listen:0",
                                        "problem:CannotListen " + std::to_string(link().listenPort())
                                            + " Address already in use"}));
}

// A full descriptor table at start-up: the link is still made, and the
// window is told why it does not listen.
TEST(HostingWithoutDescriptors, ListeningFailsWithAReason)
{
    struct NoDescriptors {
        NoDescriptors()
        {
            ::getrlimit(RLIMIT_NOFILE, &saved);
            rlimit none = saved;
            none.rlim_cur = 0;
            ::setrlimit(RLIMIT_NOFILE, &none);
        }
        ~NoDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved); }
        rlimit saved{};
    };
    FakeWindow window;
    vexmoor::test::FeedbackRecorder feedback{window.calls};
    Outbox outbox;
    std::optional<GameLink> link;
    // UndefinedBehaviorSanitizer checks an object's type on its first call
    // through a base, and that check needs a pipe: make the first calls of
    // the failing path here, while descriptors are there, so the sanitizer
    // remembers them instead of reporting every object as invalid: the
    // window's calls, and a whole link made, listening and gone.
    static_cast<LinkEvents&>(window).setServerListening(false);
    static_cast<vexmoor::game::StatusEvents&>(window).setStatus(vexmoor::game::Status::Listening);
    GameLink(window, feedback, outbox, LinkConfig{0, 0, ::testing::TempDir() + "unused-host.txt"}).listen();
    TestLoop::freeDeleted();
    window.calls.clear();
    {
        NoDescriptors full;
        link.emplace(window, feedback, outbox, LinkConfig{0, 0, ::testing::TempDir() + "unused-host.txt"});
        link->listen();
    }
    EXPECT_FALSE(link->serverActive());
    EXPECT_EQ(window.calls, (Calls{"status:Listening", "status:ListenFailed", "listen:0",
                                   "problem:CannotListen 0 Too many open files"}));
    // Once descriptors are there again, listening works.
    link->listen();
    EXPECT_TRUE(link->serverActive());
}

}  // namespace
}  // namespace vexmoor::link
