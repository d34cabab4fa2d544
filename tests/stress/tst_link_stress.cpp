// The game link under load and against partners that misbehave, on real
// loopback sockets: churn on the game port during a game, partners that
// flood, dribble, reset or never read, and leaving while each goes on. The
// link lives on this thread's event loop; the tests turn it while they wait.

#include "LinkFixture.h"
#include "ProcessProbe.h"
#include "connection/Stream.h"
#include "link/Connection.h"
#include "net/LineReader.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

namespace vexmoor::link::test {
namespace {

using namespace std::chrono_literals;
using stress::openDescriptors;
using stress::threadCount;
using stress::timed;

using Calls = std::vector<std::string>;
// Leaving takes a few milliseconds. The bound only tells a hang from a slow
// machine, so it is generous; how long things take belongs in bench/.
constexpr auto kHangGuard = 10s;

// The received lines the window saw, in order.
Calls lines(const FakeWindow& window)
{
    Calls out;
    for (const std::string& call : window.calls)
        if (call.rfind("line:", 0) == 0)
            out.push_back(call);
    return out;
}

struct LinkStress : LinkFixture {
    PeerSocket listenAndPartner()
    {
        link().listen();
        return partner();
    }
    PeerSocket partnerOn(bool joined) { return joined ? join() : listenAndPartner(); }
    const Connection* linkOf(bool joined) { return joined ? link().joinedLink() : link().hostedLink(); }
    // Our move on `mine` reaches the partner; its move on `theirs` reaches us.
    void exchange(PeerSocket& p, int mine, int theirs)
    {
        match.playOwnMove(mine);
        EXPECT_EQ(p.receive(3), std::to_string(mine) + "\r\n");
        p.send(std::to_string(theirs) + "\r\n");
        ASSERT_TRUE(runUntilSeen("line:" + std::to_string(theirs)));
        EXPECT_FALSE(match.board().enabled(theirs));
    }
};

TEST_F(LinkStress, ChurnOnTheGamePortDuringAGameLeavesNothingBehind)
{
    PeerSocket p = listenAndPartner();
    const int fds = openDescriptors();
    const int threads = threadCount();
    const int moves[3][2] = {{5, 1}, {4, 9}, {3, 6}};  // no line for either side

    constexpr int kCycles = 2000;
    for (int i = 0; i < kCycles; ++i) {
        PeerSocket::connectTo(link().listenPort()).close();
        turnEventLoop();  // as the window's loop turns; the listener's queue never fills
        if (i % 700 == 0)
            exchange(p, moves[i / 700][0], moves[i / 700][1]);
    }
    // Every churned connection is accepted and closed by the server.
    const bool settled = ui.runUntil([&] { return openDescriptors() == fds && threadCount() == threads; });
    std::printf("churn: %d cycles, descriptors %d before, %d after; threads %d before, %d after\n", kCycles, fds,
                openDescriptors(), threads, threadCount());
    EXPECT_TRUE(settled);
    EXPECT_EQ(match.state().won + match.state().lost + match.state().drawn, 0);
    EXPECT_FALSE(window.saw("sound:disconnect"));  // the game's partner stayed
    EXPECT_EQ(window.count("newGame"), 1);

    p.close();
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    PeerSocket next = partner();
    EXPECT_EQ(window.count("newGame"), 2);
}

// Connections waiting in the kernel's queue of this process's listener on
// `port`; -1 when there is no such listener.
int acceptQueue(std::uint16_t port)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        const std::uint16_t bound = address.ss_family == AF_INET6
                                        ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                        : ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
        tcp_info info{};
        size = sizeof info;
        if (bound == port && ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
            return static_cast<int>(info.tcpi_unacked);  // a listener's accept queue
    }
    return -1;
}

// Partners that connect and leave in a tight loop: one partner at a time is
// served, each greeted and seen off before the next is greeted; one that
// comes while another is still there is closed without a word; and none of
// them is left behind.
TEST_F(LinkStress, ChurningPartnersAreServedOneAtATimeAndEachSeenInOrder)
{
    link().listen();
    const std::uint16_t port = link().listenPort();
    const int fds = openDescriptors();
    const std::size_t before = window.calls.size();
    constexpr int kPartners = 300;
    std::atomic<bool> churned{false};
    std::thread churn([port, &churned] {
        for (int i = 0; i < kPartners; ++i)
            PeerSocket::connectTo(port).close();
        churned = true;
    });
    const bool settled = ui.runUntil(
        [&] { return churned && acceptQueue(port) == 0 && openDescriptors() == fds; }, 60s);
    churn.join();
    ui.runFor(50ms);
    ASSERT_TRUE(settled);

    // One partner's arrival and departure. A partner gone before the new
    // game reached it may also be reported as an error, in between.
    const Calls stay{"listen:0", "status:ConnectedTo 127.0.0.1", "sound:connect", "newGame",
                     "status:Listening", "sound:disconnect"};
    Calls seen;
    for (const std::string& call : window.since(before))
        if (std::find(stay.begin(), stay.end(), call) != stay.end())
            seen.push_back(call);
    const int partners = window.count("newGame");
    std::printf("churn: %d partners connected, %d served\n", kPartners, partners);
    ASSERT_GT(partners, 0);
    ASSERT_EQ(seen.size(), stay.size() * static_cast<std::size_t>(partners));
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], stay[i % stay.size()]) << "call " << i;
}

TEST_F(LinkStress, LinesSentOneByteAtATimeArriveWholeAndInOrder)
{
    PeerSocket p = listenAndPartner();
    for (char c : std::string("1\r\n\r\n7x\r\n3\n")) {
        p.send(std::string(1, c));
        ui.runFor(2ms);  // each byte is read on its own, most likely
    }
    ASSERT_TRUE(runUntilSeen("line:3"));
    EXPECT_EQ(lines(window), (Calls{"line:1", "line:", "line:7x", "line:3"}));
    // Our moves still go out once the line is whole.
    match.chooseX();
    match.playOwnMove(5);
    EXPECT_EQ(p.receive(3), "5\r\n");
}

TEST_F(LinkStress, ResetByTheHostedPartnerIsReportedAndTheNextIsAccepted)
{
    PeerSocket p = listenAndPartner();
    exchange(p, 5, 1);
    const std::size_t before = window.calls.size();
    p.reset();
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    EXPECT_EQ(window.since(before), (Calls{"status:InternalError", "problem:HostingError Connection reset by peer",
                                           "status:Listening", "sound:disconnect"}));
    PeerSocket next = partner();
    EXPECT_EQ(window.count("newGame"), 2);
}

TEST_F(LinkStress, ResetByTheJoinedHostEndsTheLinkSilently)
{
    PeerSocket h = join();
    const std::size_t before = window.calls.size();
    h.reset();
    ASSERT_TRUE(ui.runUntil([&] { return !link().clientConnected(); }));
    ui.runFor(50ms);
    EXPECT_EQ(window.since(before), Calls{});
}

// The partner takes nothing while we keep posting: the kernel's buffers
// fill, and what they do not hold waits with us. Each post returns at once,
// and each is one line: no more waits than was posted, and the partner,
// once it reads, gets every line once, in order. Leaving does not wait for
// the partner either.
class NeverReads : public LinkStress, public ::testing::WithParamInterface<bool> {};

TEST_P(NeverReads, PostsReturnAndEachPostIsOneLine)
{
    const bool joined = GetParam();
    PeerSocket p = partnerOn(joined);
    // Small socket buffers on both ends, so that they fill after a few
    // kilobytes. (A tiny receive buffer would make the reading below crawl.)
    const int small = 16 * 1024;
    ::setsockopt(p.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const int ours = stress::facingSocket(p.fd());
    ASSERT_GE(ours, 0);
    ::setsockopt(ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    constexpr int kPosts = 100'000;  // 300 kB, far beyond what the buffers hold
    for (int round = 0; round < 2; ++round) {
        const auto took = timed([&] {
            for (int i = 0; i < kPosts; ++i) {
                outbox.post(std::to_string(i % 9 + 1));
                if (i % 1000 == 0)
                    turnEventLoop();
            }
        });
        const long onTheWay = stress::bytesOnTheWay(ours, p.fd());
        std::printf("never reads (%s): %d posts took %lld ms, %ld bytes in the kernel's buffers\n",
                    joined ? "joined" : "hosted", kPosts, static_cast<long long>(took.count()), onTheWay);
        EXPECT_LT(took, kHangGuard);
        EXPECT_LT(onTheWay, 3L * kPosts) << "the buffers held everything: nothing waited with us";
        if (round == 1)
            break;

        // The partner reads now: every post arrives, once, in order.
        const std::string got = p.receive(3 * kPosts, 60s);
        std::string expected;
        for (int i = 0; i < kPosts; ++i)
            expected += std::to_string(i % 9 + 1) + "\r\n";
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the lines differ from what was posted";
        EXPECT_EQ(p.receive(1, 50ms), "") << "more than was posted";
    }

    // Leaving with the buffers full again.
    const auto took = timed([&] { link().endForExit(); });
    std::printf("never reads (%s): leaving took %lld ms\n", joined ? "joined" : "hosted",
                static_cast<long long>(took.count()));
    EXPECT_LT(took, kHangGuard);
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
}

INSTANTIATE_TEST_SUITE_P(Sides, NeverReads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joined" : "Hosted"; });

// A partner sends well-formed lines as fast as TCP carries them. The link
// reads a chunk, hands on a turn's lines at a time and reads nothing more
// while whole lines wait, so TCP holds the partner back: our memory stays
// flat, the lines waiting stay within one chunk, the event loop keeps
// turning (a zero-interval timer fires between turns), a post still goes
// out meanwhile, and every line arrives, in order.
class Flood : public LinkStress, public ::testing::WithParamInterface<bool> {};

TEST_P(Flood, IsHeldBackAndEveryLineArrivesInOrder)
{
    const bool joined = GetParam();
    PeerSocket p = partnerOn(joined);
    const Connection* connection = linkOf(joined);
    ASSERT_TRUE(connection);
    // Small socket buffers on both ends, so that TCP holds the partner back
    // after a few kilobytes rather than megabytes.
    const int small = 16 * 1024;
    const int ours = stress::facingSocket(p.fd());
    ASSERT_GE(ours, 0);
    ::setsockopt(ours, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(p.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    // Move lines for cell 5, each with its number behind it (only the first
    // character counts), so the order shows.
    constexpr int kLines = 1'000'000;  // about 11 MB, where TCP holds back kilobytes
    std::string flood;
    for (int i = 0; i < kLines; ++i)
        flood += "5 " + std::to_string(i) + "\r\n";
    long long taken = 0;
    long long outOfOrder = -1;
    window.takeLine = [&](const std::string& line) {
        if (outOfOrder < 0 && line != "5 " + std::to_string(taken))
            outOfOrder = taken;
        ++taken;
    };
    // Lines handed on between two ticks of a zero-interval timer.
    long long lastTick = 0, mostBetweenTicks = 0, ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        mostBetweenTicks = std::max(mostBetweenTicks, taken - lastTick);
        lastTick = taken;
        ++ticks;
    });

    const long before = stress::statusKb("VmRSS");
    std::atomic<std::size_t> sent{0};
    std::thread partnerSends([&] {
        constexpr std::size_t kBurst = 64 * 1024;
        try {
            for (std::size_t at = 0; at < flood.size(); at += kBurst) {
                p.send(flood.substr(at, kBurst));
                sent = std::min(flood.size(), at + kBurst);
            }
        } catch (const std::exception&) {
            // the link went; the checks below tell
        }
    });
    ticker.start();

    // Half way, a post still goes out. The guard is wide for slow builds
    // (sanitizers) on a busy machine.
    EXPECT_TRUE(ui.runUntil([&] { return taken >= kLines / 2; }, 90s));
    outbox.post("7");
    EXPECT_EQ(p.receive(3), "7\r\n");
    const bool drained = ui.runUntil([&] { return taken == kLines; }, 90s);
    ticker.stop();
    const long grown = stress::statusKb("VmRSS") - before;
    EXPECT_TRUE(drained);
    if (!drained)
        ::shutdown(p.fd(), SHUT_RDWR);  // lets the partner's send go
    partnerSends.join();

    std::printf("flood (%s): %lld of %d lines, most ever waiting %d, at most %lld lines between %lld ticks, "
                "resident memory %+ld KiB\n",
                joined ? "joined" : "hosted", taken, kLines, connection->mostEverWaiting(), mostBetweenTicks, ticks,
                grown);
    EXPECT_EQ(outOfOrder, -1) << "line " << outOfOrder << " out of order";
    EXPECT_EQ(connection->linesHandedOn(), kLines);
    // Whole lines wait only from what one read took in, with a line begun
    // before it: a line is at least a byte.
    EXPECT_GT(connection->mostEverWaiting(), 0) << "a turn never had to stop";
    EXPECT_LE(connection->mostEverWaiting(),
              static_cast<int>(connection::Stream::kReadChunk + net::kMaxLineLength));
    // A turn hands on at most kLinesPerTurn; the tick may come only after a
    // turn of reading and one of waiting lines. Unbounded, a whole read of
    // thousands of lines would go by between two ticks.
    EXPECT_LE(mostBetweenTicks, 2 * Connection::kLinesPerTurn);
#ifndef __SANITIZE_ADDRESS__
    // Unbounded, the lines read ahead would take megabytes. AddressSanitizer
    // holds freed blocks back on purpose, so its figure says nothing of ours.
    EXPECT_LT(grown, 4 * 1024) << "KiB";
#endif
    EXPECT_EQ(window.count("sound:disconnect"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, Flood, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joined" : "Hosted"; });

// A partner stopped in the middle of a line on each side at once.
TEST_F(LinkStress, LeavingWhileBothPartnersDribbleEnds)
{
    PeerSocket h = join();
    PeerSocket p = listenAndPartner();
    h.send("5");
    p.send("6");
    ui.runFor(50ms);
    EXPECT_LT(timed([&] { link().close(); }), kHangGuard);
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().serverActive());
    EXPECT_TRUE(h.sawClose());
    EXPECT_TRUE(p.sawClose());
}

}  // namespace
}  // namespace vexmoor::link::test
