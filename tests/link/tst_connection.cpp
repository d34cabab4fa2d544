// One link::Connection on a real loopback connection: the bytes on the
// wire, the lines handed on, how the link ends, and the flood bound.

#include "LinkTestSupport.h"
#include "connection/Dialer.h"
#include "connection/Stream.h"
#include "link/Connection.h"
#include "link/Outbox.h"
#include "net/Endpoint.h"
#include "net/LineReader.h"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::link {
namespace {

using namespace test;
using namespace std::chrono_literals;

// What the connection handed on and how it ended.
struct Heard {
    std::vector<std::string> lines;
    std::optional<Connection::End> end;
    std::string reason;
};

struct Wire : ::testing::Test {
    Wire()
    {
        auto [near, far] = loopbackPair();
        // A stream takes a non-blocking descriptor, as the listener's accept gives it.
        ::fcntl(near.fd(), F_SETFL, ::fcntl(near.fd(), F_GETFL) | O_NONBLOCK);
        const net::Endpoint peerAddress = net::peerOf(near);
        connection::StreamPtr stream(new connection::Stream(std::move(near), peerAddress));
        link.reset(new Connection(std::move(stream), outbox,
                                  {[this](const std::string& line) {
                                       heard.lines.push_back(line);
                                       if (afterLine)
                                           afterLine();
                                   },
                                   [this](Connection::End end, const std::string& reason) {
                                       heard.end = end;
                                       heard.reason = reason;
                                   }}));
        peer.emplace(std::move(far));
    }
    ~Wire() override
    {
        link.reset();
        TestLoop::freeDeleted();
    }
    bool runUntilEnded() { return ui.runUntil([this] { return heard.end.has_value(); }); }

    TestLoop ui;
    Outbox outbox;
    Heard heard;
    std::function<void()> afterLine;
    ConnectionPtr link;
    std::optional<PeerSocket> peer;
};

TEST_F(Wire, EveryMessageIsThreeBytesAndOnlyOnceSendingIsAllowed)
{
    outbox.post("1");  // held until sending is allowed, then first
    EXPECT_EQ(peer->receive(1, 50ms), "");
    link->startSending();
    for (const char* text : {"5", "9", "C"})
        outbox.post(text);
    EXPECT_EQ(peer->receive(12), "1\r\n5\r\n9\r\nC\r\n");
    EXPECT_EQ(link->peerAddress(), "127.0.0.1");
}

TEST_F(Wire, LinesAreHandedOnInOrderAndACloseBetweenLinesIsNoError)
{
    peer->send("1\r\n\r\n\na\rb\r\n5 and more\r\n");
    peer->close();
    ASSERT_TRUE(runUntilEnded());
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"1", "", "", "a\rb", "5 and more"}));
    EXPECT_EQ(heard.end, Connection::End::Closed);
    EXPECT_EQ(heard.reason, "");
    EXPECT_EQ(link->linesHandedOn(), 5);
    EXPECT_FALSE(link->open());
}

class WireError : public Wire, public ::testing::WithParamInterface<WireFault> {};

// A line before the fault still counts; the fault ends the link, and the
// partner sees it end.
TEST_P(WireError, FailsWithItsReasonAndClosesTheLink)
{
    peer->send("4\r\n");
    inflict(*peer, GetParam());
    ASSERT_TRUE(runUntilEnded());
    EXPECT_EQ(heard.lines, std::vector<std::string>{"4"});
    EXPECT_EQ(heard.end, Connection::End::Failed);
    EXPECT_EQ(heard.reason, GetParam().error);
    EXPECT_TRUE(peer->sawClose());
}

INSTANTIATE_TEST_SUITE_P(Cases, WireError, ::testing::ValuesIn(wireFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wire, ResetIsAFailureWithTheSystemsWords)
{
    peer->reset();
    ASSERT_TRUE(runUntilEnded());
    EXPECT_EQ(heard.end, Connection::End::Failed);
    EXPECT_EQ(heard.reason, "Connection reset by peer");
}

// A message posted once the link has ended stays for the next link.
TEST_F(Wire, EndedLinkLeavesTheMessageInTheOutbox)
{
    link->startSending();
    peer->close();
    ASSERT_TRUE(runUntilEnded());
    outbox.post("7");
    EXPECT_EQ(outbox.take(), "7");
}

// Closed from this side: the partner sees the end, and nothing more is
// handed on or reported, not even what had already come.
TEST_F(Wire, CloseHereIsSilent)
{
    link->startSending();
    peer->send("5\r\n");
    link->close();
    EXPECT_TRUE(peer->sawClose());
    ui.runFor(50ms);
    EXPECT_TRUE(heard.lines.empty());
    EXPECT_FALSE(heard.end);
    outbox.post("7");
    EXPECT_EQ(outbox.take(), "7") << "a closed link takes nothing";
}

// Between a probe posted while a line is handed on and the probe's run,
// the current turn ends: at most a turn's lines go by. Unbounded, every
// line already read would be handed on before the probe ran.
TEST_F(Wire, HandsOnAtMostOneTurnsLinesBeforeOtherEventsRun)
{
    constexpr int kLines = 4 * Connection::kLinesPerTurn + 10;
    std::string burst;
    for (int i = 0; i < kLines; ++i)
        burst += std::to_string(i) + "\n";
    long long mostBetween = 0;
    bool probing = false;
    afterLine = [&] {
        if (probing)
            return;
        probing = true;
        const long long at = link->linesHandedOn();
        QMetaObject::invokeMethod(
            link.get(),
            [&, at] {
                mostBetween = std::max(mostBetween, link->linesHandedOn() - at);
                probing = false;
            },
            Qt::QueuedConnection);
    };
    peer->send(burst);
    ASSERT_TRUE(ui.runUntil([&] { return heard.lines.size() == static_cast<std::size_t>(kLines); }));
    EXPECT_LE(mostBetween, Connection::kLinesPerTurn);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(heard.lines[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST(OutboxSlot, HoldsOnlyTheLatestMessageUntilTaken)
{
    Outbox outbox;
    EXPECT_EQ(outbox.take(), std::nullopt);
    outbox.post("5");
    outbox.post("C");
    EXPECT_EQ(outbox.take(), "C");
    EXPECT_EQ(outbox.take(), std::nullopt);
    outbox.post("7");
    outbox.discard();
    EXPECT_EQ(outbox.take(), std::nullopt);
}

}  // namespace
}  // namespace vexmoor::link
