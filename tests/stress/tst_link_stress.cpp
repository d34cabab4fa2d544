// The game link under load and against partners that misbehave, on real
// loopback sockets: churn on the game port during a game, partners that
// flood, dribble, reset or never read, and leaving while each goes on.

#include "LinkFixture.h"
#include "ProcessProbe.h"
#include "link/HandOff.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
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

// Closes with SO_LINGER 0, so the other end sees a reset, not an end.
void reset(PeerSocket& p)
{
    Socket s = p.release();
    const linger hard{1, 0};
    ::setsockopt(s.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

TEST_F(LinkStress, ChurnOnTheGamePortDuringAGameLeavesNothingBehind)
{
    PeerSocket p = listenAndPartner();
    const int fds = openDescriptors();
    const int threads = threadCount();
    const int moves[3][2] = {{5, 1}, {4, 9}, {3, 6}};  // no line for either side

    constexpr int kCycles = 2000;
    for (int i = 0; i < kCycles; ++i) {
        PeerSocket::connectTo(link().listenPort()).close();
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

// Partners that connect and leave in a tight loop while the window is busy:
// each one's coming and going wait for the window before the next is taken
// (or, still seeing the last one there, closed at once), so the window's
// queue holds one partner's effects at most, and each partner is still
// greeted and seen off in order.
TEST_F(LinkStress, ChurningPartnersWaitForTheWindowAndAreEachSeenInOrder)
{
    link().listen();
    const std::uint16_t port = link().listenPort();
    constexpr int kPartners = 300;
    std::thread churn([port] {
        for (int i = 0; i < kPartners; ++i)
            PeerSocket::connectTo(port).close();
    });
    churn.join();  // all of them connected while nothing ran here

    // One partner's arrival and departure. A partner gone before the new
    // game reached it may also be reported as an error, in between.
    const Calls stay{"listen:0", "status:ConnectedTo 127.0.0.1", "sound:connect", "newGame",
                     "status:Listening", "sound:disconnect"};
    std::size_t mostPending = 0;
    int partners = 0;
    while (acceptQueue(port) > 0 || ui.pending() > 0) {
        ASSERT_TRUE(ui.waitUntilPending(1)) << "partner " << partners;
        const std::size_t from = window.calls.size();
        const int left = window.count("sound:disconnect");
        while (window.count("sound:disconnect") == left) {
            ASSERT_TRUE(ui.waitUntilPending(1)) << "partner " << partners;
            mostPending = std::max(mostPending, ui.pending());
            ui.runOne();
        }
        Calls seen;
        for (const std::string& call : window.since(from))
            if (std::find(stay.begin(), stay.end(), call) != stay.end())
                seen.push_back(call);
        ASSERT_EQ(seen, stay) << "partner " << partners;
        ++partners;
    }
    std::printf("churn: %d partners connected, %d taken; at most %zu effects waited\n", kPartners, partners,
                mostPending);
    EXPECT_GT(partners, 0);
    EXPECT_LE(mostPending, 3u);
}

TEST_F(LinkStress, LinesSentOneByteAtATimeArriveWholeAndInOrder)
{
    PeerSocket p = listenAndPartner();
    for (char c : std::string("1\r\n\r\n7x\r\n3\n")) {
        p.send(std::string(1, c));
        std::this_thread::sleep_for(3ms);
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
    reset(p);
    ASSERT_TRUE(runUntilSeen("sound:disconnect"));
    EXPECT_TRUE(window.saw("problem:HostingError Connection reset by peer"));
    PeerSocket next = partner();
    EXPECT_EQ(window.count("newGame"), 2);
}

TEST_F(LinkStress, ResetByTheJoinedHostEndsTheReceiveThreadSilently)
{
    PeerSocket h = join();
    reset(h);
    ASSERT_TRUE(ui.runUntil([&] { return !link().receiveThreadRunning(); }));
    EXPECT_FALSE(window.saw("beep"));
    for (const std::string& call : window.calls)
        EXPECT_EQ(call.rfind("problem:", 0), std::string::npos) << call;
}

// The partner takes nothing while we keep posting: our writes fill its
// window and the network thread blocks in its write. The UI side never
// waits for it, and leaving still ends the blocked thread.
class NeverReads : public LinkStress, public ::testing::WithParamInterface<bool> {};

TEST_P(NeverReads, PostsReturnWhileTheNetworkThreadIsBlockedInAWrite)
{
    const bool joined = GetParam();
    PeerSocket p = joined ? join() : listenAndPartner();
    const int small = 1024;
    Socket s = p.release();
    ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // The link's own end gets a small send buffer too, so it fills quickly.
    const int ours = stress::facingSocket(s.fd());
    ASSERT_GE(ours, 0);
    ::setsockopt(ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    p = PeerSocket(std::move(s));

    // Posts while the network thread sits in one send() throughout. A send
    // seen blocked may still go on while the partner's buffer takes what is
    // on the way, so a round counts only when the thread is in send() before
    // and after it and not one byte more went out in between; until then the
    // round is tried again.
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    bool returned = true;
    bool heldThroughout = false;
    while (returned && !heldThroughout && std::chrono::steady_clock::now() < giveUp) {
        outbox.post("5");
        std::this_thread::yield();
        if (!stress::threadBlockedInSend(ours))
            continue;
        const long before = stress::bytesOnTheWay(ours, p.fd());
        // Posting must not wait for the blocked thread. Should it, leaving
        // below unblocks it, so a fault fails the test instead of hanging it.
        auto posting = std::async(std::launch::async, [&] {
            for (int i = 0; i < 1000; ++i)
                outbox.post("5");
        });
        returned = posting.wait_for(kHangGuard) == std::future_status::ready;
        heldThroughout = stress::threadBlockedInSend(ours) && stress::bytesOnTheWay(ours, p.fd()) == before;
    }

    const auto took = timed([&] { link().endForExit(); });
    std::printf("never reads (%s): leaving took %lld ms\n", joined ? "joined" : "hosted",
                static_cast<long long>(took.count()));
    EXPECT_TRUE(returned) << "a post waited for the network thread";
    EXPECT_TRUE(heldThroughout) << "the network thread never stayed blocked in its write";
    EXPECT_LT(took, kHangGuard);
    EXPECT_FALSE(link().receiveThreadRunning());
    EXPECT_FALSE(link().serverActive());
}

INSTANTIATE_TEST_SUITE_P(Sides, NeverReads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Joined" : "Hosted"; });

// A partner sends well-formed lines as fast as TCP carries them while the UI
// side applies none. The network thread stops reading once the hand-off is
// full, so the partner is held back by TCP and our memory stays flat; a post
// still goes out meanwhile; and once the UI side drains, every line has
// arrived, in order.
class Flood : public LinkStress, public ::testing::WithParamInterface<bool> {};

TEST_P(Flood, IsHeldBackAtTheHandOffAndEveryLineArrivesInOrder)
{
    const bool joined = GetParam();
    PeerSocket p = joined ? join() : listenAndPartner();
    const std::shared_ptr<const HandOff> handOff = joined ? link().joinedLines() : link().hostedLines();
    ASSERT_TRUE(handOff);
    // Small socket buffers on both ends, so that TCP holds the partner back
    // after a few kilobytes rather than megabytes.
    const int small = 16 * 1024;
    const int ours = stress::facingSocket(p.fd());
    ASSERT_GE(ours, 0);
    ::setsockopt(ours, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(p.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    // Move lines for cell 5, each with its number behind it (only the first
    // character counts), so the order shows.
    constexpr int kLines = 100'000;  // megabytes, where TCP holds back kilobytes
    std::string flood;
    for (int i = 0; i < kLines; ++i)
        flood += "5 " + std::to_string(i) + "\r\n";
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

    // Held back: the hand-off is full and the partner sits in its send.
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    while (!(handOff->full() && stress::threadBlockedInSend(p.fd())) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(2s);  // the flood goes on a while
    const long grown = stress::statusKb("VmRSS") - before;
    std::printf("flood (%s): %zu of %zu bytes sent while held back, %d lines waiting (most ever %d), "
                "resident memory %+ld KiB\n",
                joined ? "joined" : "hosted", sent.load(), flood.size(), handOff->waiting(),
                handOff->mostEverWaiting(), grown);
    EXPECT_LT(sent.load(), flood.size() / 2) << "the partner was not held back";
    EXPECT_EQ(handOff->waiting(), HandOff::kMostWaiting);
    EXPECT_LE(handOff->mostEverWaiting(), HandOff::kMostWaiting);
    // Unbounded, the queued lines alone would take over 10 MiB.
    EXPECT_LT(grown, 4 * 1024) << "KiB";

    // The network thread never waits for the UI side: a post still leaves.
    outbox.post("7");
    EXPECT_EQ(p.receive(3), "7\r\n");

    // The UI side drains; the held-back partner gets its bytes out. The
    // guard is wide for slow builds (a thread sanitizer) on a busy machine.
    const bool drained = ui.runUntil([&] { return handOff->appliedCount() == kLines; }, 90s);
    EXPECT_TRUE(drained);
    if (!drained)
        ::shutdown(p.fd(), SHUT_RDWR);  // lets the partner's send go
    partnerSends.join();
    EXPECT_LE(handOff->mostEverWaiting(), HandOff::kMostWaiting);
    int next = 0;
    for (const std::string& call : window.calls) {
        if (call.rfind("line:", 0) != 0)
            continue;
        if (call != "line:5 " + std::to_string(next)) {
            ADD_FAILURE() << "line " << next << " arrived as " << call;
            break;
        }
        ++next;
    }
    EXPECT_EQ(next, kLines);
    EXPECT_EQ(match.board().text(5), " O");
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
    std::this_thread::sleep_for(50ms);
    EXPECT_LT(timed([&] { link().close(); }), kHangGuard);
    EXPECT_FALSE(link().receiveThreadRunning());
}

}  // namespace
}  // namespace vexmoor::link::test
