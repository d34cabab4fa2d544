// A partner whose computer vanishes (cable, Wi-Fi, lid): two network
// namespaces joined by a veth pair, the host's side in one and the
// joiner's in the other, both on this thread's event loop; the cut drops
// every packet between them with nftables. Needs root; skips otherwise.
//
// The bound comes from VEXMOOR_TEST_SILENT_PEER_SECONDS (set by ctest, a
// few seconds); run without it, the program's own bound is measured. Each
// case prints how long each side took to notice.

#include "LinkTestSupport.h"
#include "support/ChatFakes.h"
#include "support/FeedbackRecorder.h"
#include "chat/ChatClient.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"
#include "connection/SilentPeer.h"
#include "link/GameLink.h"
#include "link/Outbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace vexmoor::link::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kTag = "vxs" + std::to_string(::getpid());
const std::string kHostNs = kTag + "h";
const std::string kJoinNs = kTag + "j";
const std::string kHostAddress = "10.231.0.1";
const std::string kJoinAddress = "10.231.0.2";

bool sh(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Sockets made from now on belong to the namespace `name`.
void enter(const std::string& name)
{
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::setns(fd, CLONE_NEWNET), 0) << name;
    ::close(fd);
}

// Every packet between the two computers lost: each drops what comes from
// the other, as when one of them is gone from the network.
void cut()
{
    ASSERT_TRUE(sh("ip netns exec " + kHostNs + " nft add table inet vxcut"));
    ASSERT_TRUE(sh("ip netns exec " + kHostNs + " nft add chain inet vxcut in "
                   "'{ type filter hook input priority -300; policy accept; }'"));
    ASSERT_TRUE(sh("ip netns exec " + kHostNs + " nft add rule inet vxcut in ip saddr " + kJoinAddress + " drop"));
    ASSERT_TRUE(sh("ip netns exec " + kJoinNs + " nft add table inet vxcut"));
    ASSERT_TRUE(sh("ip netns exec " + kJoinNs + " nft add chain inet vxcut in "
                   "'{ type filter hook input priority -300; policy drop; }'"));
}

void mend()
{
    sh("ip netns exec " + kHostNs + " nft delete table inet vxcut");
    sh("ip netns exec " + kJoinNs + " nft delete table inet vxcut");
}

// The fake window, with how each link ended.
struct Window : FakeWindow {
    void linkDown(LinkSide, const LinkEnd& end) override
    {
        static const char* const hows[] = {"ClosedByPartner", "Failed", "Vanished", "EndedHere"};
        calls.push_back(std::string("down:") + hows[int(end.how)]);
        downAt = Clock::now();
    }
    bool sawProblem() const
    {
        for (const std::string& call : calls)
            if (call.rfind("problem:", 0) == 0)
                return true;
        return false;
    }
    std::optional<Clock::time_point> downAt;
};

// One copy without its window.
struct Copy {
    explicit Copy(std::uint16_t connectPort)
        : link(window, feedback, outbox,
               LinkConfig{0, connectPort, ::testing::TempDir() + "host-" + kTag + "-" + std::to_string(++made)})
    {
    }
    Window window;
    vexmoor::test::FeedbackRecorder feedback{window.calls};
    Outbox outbox;
    GameLink link;
    static inline int made = 0;
};

class SilentPartner : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        if (::geteuid() != 0 || !sh("command -v ip") || !sh("command -v nft"))
            return;
        original_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        made_ = sh("ip netns add " + kHostNs) && sh("ip netns add " + kJoinNs)
                && sh("ip link add " + kHostNs + " netns " + kHostNs + " type veth peer name " + kJoinNs
                      + " netns " + kJoinNs)
                && sh("ip -n " + kHostNs + " addr add " + kHostAddress + "/24 dev " + kHostNs)
                && sh("ip -n " + kJoinNs + " addr add " + kJoinAddress + "/24 dev " + kJoinNs)
                && sh("ip -n " + kHostNs + " link set " + kHostNs + " up")
                && sh("ip -n " + kJoinNs + " link set " + kJoinNs + " up");
    }
    static void TearDownTestSuite()
    {
        if (original_ >= 0) {
            ::setns(original_, CLONE_NEWNET);
            ::close(original_);
            original_ = -1;
        }
        sh("ip netns del " + kHostNs);
        sh("ip netns del " + kJoinNs);
    }

protected:
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "needs root, ip and nft for two network namespaces";
        bound_ = seconds(connection::streamSilentPeerLimits().boundSeconds);
    }
    void TearDown() override
    {
        mend();
        TestLoop::freeDeleted();
    }

    // A host listening in its namespace and a copy joined to it from the
    // other, the connect effects run on both.
    void link(Copy& host, std::unique_ptr<Copy>& joiner)
    {
        enter(kHostNs);
        host.link.listen();
        ASSERT_TRUE(host.link.serverActive());
        enter(kJoinNs);
        joiner = std::make_unique<Copy>(host.link.listenPort());
        joiner->window.answer = kHostAddress;
        const int games = host.window.count("newGame");
        joiner->link.connectToPartner();
        ASSERT_TRUE(ui_.runUntil([&] { return joiner->link.clientConnected() && host.window.count("newGame") > games; }));
    }

    // How long after `from` the window's link went down, waiting up to `limit`.
    std::optional<milliseconds> noticed(Window& window, Clock::time_point from, milliseconds limit)
    {
        if (!ui_.runUntil([&] { return window.downAt.has_value(); }, limit))
            return std::nullopt;
        return std::chrono::duration_cast<milliseconds>(*window.downAt - from);
    }

    static void report(const std::string& what, milliseconds took)
    {
        std::cout << "[ noticed  ] " << what << " " << took.count() / 1000.0 << " s after the cut (bound "
                  << connection::streamSilentPeerLimits().boundSeconds << " s)" << std::endl;
    }

    // Time enough for what the bound promises, with room for a busy machine.
    milliseconds within(int bounds) const { return milliseconds(bound_) * bounds + seconds(10); }

    TestLoop ui_;
    seconds bound_{0};
    static inline bool made_ = false;
    static inline int original_ = -1;
};

struct VanishCase {
    const char* name;
    bool hostMovePending;  // the host moved after the cut
    bool joinerMovePending;
    bool late;  // the move written when most of the bound has passed
};
void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class VanishedPartner : public SilentPartner, public ::testing::WithParamInterface<VanishCase> {};

// Both sides notice within the bound, twice the bound with a move written
// into the silence (unacknowledged data times out from its write): the host says "Luisteren...", plays "disconnect" and
// listens on, with no box; the joiner beeps and its link is down. A joiner
// that comes back is then taken as any partner.
TEST_P(VanishedPartner, IsNoticedOnBothSidesAndTheHostTakesTheNextPartner)
{
    const VanishCase& c = GetParam();
    Copy host(0);
    std::unique_ptr<Copy> joiner;
    link(host, joiner);
    const std::size_t hostFrom = host.window.calls.size();
    const std::size_t joinerFrom = joiner->window.calls.size();

    cut();
    const Clock::time_point cutAt = Clock::now();
    if (c.late)
        ui_.runFor(milliseconds(bound_) * 5 / 6);
    if (c.hostMovePending)
        host.outbox.post("5");
    if (c.joinerMovePending)
        joiner->outbox.post("5");

    const int bounds = c.hostMovePending || c.joinerMovePending ? 2 : 1;
    const auto hostNoticed = noticed(host.window, cutAt, within(bounds));
    const auto joinerNoticed = noticed(joiner->window, cutAt, within(bounds));
    ASSERT_TRUE(hostNoticed) << "the host never noticed";
    ASSERT_TRUE(joinerNoticed) << "the joiner never noticed";
    report(std::string("hosted, ") + c.name + ":", *hostNoticed);
    report(std::string("joined, ") + c.name + ":", *joinerNoticed);

    EXPECT_EQ(host.window.since(hostFrom),
              (std::vector<std::string>{"status:Listening", "sound:disconnect", "down:Vanished"}));
    EXPECT_TRUE(host.link.serverActive());
    EXPECT_FALSE(host.window.sawProblem());
    EXPECT_EQ(joiner->window.since(joinerFrom), (std::vector<std::string>{"beep", "down:Vanished"}));
    EXPECT_FALSE(joiner->link.clientConnected());

    // The joiner's computer comes back and its copy, started afresh, joins.
    joiner.reset();
    TestLoop::freeDeleted();
    mend();
    enter(kJoinNs);
    Copy again(host.link.listenPort());
    again.window.answer = kHostAddress;
    const int games = host.window.count("newGame");
    again.link.connectToPartner();
    EXPECT_TRUE(ui_.runUntil([&] { return again.link.clientConnected() && host.window.count("newGame") > games; }));
    host.outbox.post("7");
    EXPECT_TRUE(ui_.runUntil([&] { return again.window.saw("line:7"); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, VanishedPartner,
                         ::testing::Values(VanishCase{"no move pending", false, false, false},
                                           VanishCase{"the host's move pending", true, false, false},
                                           VanishCase{"the joiner's move pending", false, true, false},
                                           VanishCase{"the host's move written late", true, false, true}),
                         [](const auto& info) { return std::to_string(info.index); });

// A link that is idle but alive stays up: the keepalive probes are
// answered, for three times the bound, and the next moves go through.
TEST_F(SilentPartner, AnIdleLinkWhosePartnerAnswersStaysUp)
{
    Copy host(0);
    std::unique_ptr<Copy> joiner;
    link(host, joiner);
    ui_.runFor(milliseconds(bound_) * 3);
    EXPECT_FALSE(host.window.saw("down:Vanished"));
    EXPECT_FALSE(joiner->window.saw("down:Vanished"));
    EXPECT_TRUE(joiner->link.clientConnected());
    host.outbox.post("5");
    EXPECT_TRUE(ui_.runUntil([&] { return joiner->window.saw("line:5"); }));
    joiner->outbox.post("6");
    EXPECT_TRUE(ui_.runUntil([&] { return host.window.saw("line:6"); }));
}

// The side chat: the listener frees the place of a sender that vanished
// (it left, in the ordinary way), and the sender hears its connection end.
TEST_F(SilentPartner, AVanishedChatSenderLeavesTheListener)
{
    enter(kHostNs);
    chat::ChatLog log;
    FakeChatEvents events;
    vexmoor::test::FeedbackRecorder feedback;
    chat::ServerSocket listener(1024, log, events, feedback);
    ASSERT_TRUE(listener.setActive(true));

    enter(kJoinNs);
    chat::ChatClient sender(1024);
    std::optional<Clock::time_point> dropped;
    QObject::connect(&sender, &chat::ChatClient::dropped, [&] { dropped = Clock::now(); });
    sender.send(QString::fromStdString(kHostAddress), QStringLiteral("hoor je me"));
    ASSERT_TRUE(ui_.runUntil([&] { return log.text().contains(QStringLiteral("hoor je me")); }));
    ASSERT_EQ(events.status(), QStringLiteral("ConnectedTo ") + QString::fromStdString(kJoinAddress));

    cut();
    const Clock::time_point cutAt = Clock::now();
    ASSERT_TRUE(ui_.runUntil([&] { return events.status() == QStringLiteral("Listening"); }, within(1)));
    report("chat listener:", std::chrono::duration_cast<milliseconds>(Clock::now() - cutAt));
    EXPECT_EQ(feedback.count("disconnect"), 1);
    EXPECT_TRUE(events.errors.isEmpty());
    ASSERT_TRUE(ui_.runUntil([&] { return dropped.has_value(); }, within(1)));
    report("chat sender:", std::chrono::duration_cast<milliseconds>(*dropped - cutAt));
}

}  // namespace
}  // namespace vexmoor::link::test
