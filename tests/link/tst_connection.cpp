#include "LinkTestSupport.h"
#include "link/Connection.h"
#include "link/LineReader.h"
#include "link/LinkError.h"
#include "link/Outbox.h"
#include "link/TcpServer.h"
#include "link/Wakeup.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vexmoor::link {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The error text of a read that must fail.
std::string readError(Connection& connection)
{
    try {
        connection.readLine();
    } catch (const LinkError& e) {
        return e.what();
    }
    return "no error";
}

struct Wire : ::testing::Test {
    Wire()
    {
        auto [near, far] = loopbackPair();
        connection.emplace(std::move(near));
        peer.emplace(std::move(far));
    }
    std::optional<Connection> connection;
    std::optional<PeerSocket> peer;
};

TEST_F(Wire, EveryMessageIsThreeBytes)
{
    for (const char* text : {"1", "5", "9", "C"})
        connection->writeLine(text);
    EXPECT_EQ(peer->receive(12), "1\r\n5\r\n9\r\nC\r\n");
}

TEST_F(Wire, OverLongLineFailsAndTakesNothing)
{
    peer->send(std::string(kMaxLineLength + 1, 'x') + "\r\n");
    while (connection->inputBufferEmpty())
        connection->waitForInput(10);
    // Twice: the first failure took nothing out of the buffer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(readError(*connection), "Max line length exceeded.");
        EXPECT_FALSE(connection->inputBufferEmpty());
    }
}

TEST_F(Wire, CloseMidLineDropsThePartialLine)
{
    peer->send("12");
    peer->close();
    while (connection->inputBufferEmpty())
        connection->waitForInput(10);
    EXPECT_EQ(readError(*connection), "Connection Closed Gracefully.");
    EXPECT_TRUE(connection->inputBufferEmpty());
    EXPECT_FALSE(connection->moreToPump());
}

TEST_F(Wire, CloseBetweenLinesIsNoErrorAndBufferedLinesStillCount)
{
    peer->send("5\r\n");
    peer->close();
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (connection->openBothWays() && std::chrono::steady_clock::now() < deadline)
        connection->waitForInput(10);
    EXPECT_FALSE(connection->openBothWays());
    EXPECT_TRUE(connection->moreToPump()) << "a buffered line is still to be read";
    EXPECT_EQ(connection->readLine(), "5");
    EXPECT_FALSE(connection->moreToPump());
}

TEST_F(Wire, InterruptWakesABlockedReadAtOnce)
{
    peer->send("5");  // a line that never ends
    while (connection->inputBufferEmpty())
        connection->waitForInput(10);
    auto read = std::async(std::launch::async, [this] { return readError(*connection); });
    ASSERT_EQ(read.wait_for(50ms), std::future_status::timeout);
    connection->interrupt();
    ASSERT_EQ(read.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(read.get(), "Connection Closed Gracefully.");
    EXPECT_TRUE(peer->sawClose());
}

TEST_F(Wire, WriteAfterThePeerWentFailsWithoutKillingUs)
{
    peer->close();
    // The first write may still be accepted; the reset makes a later one fail.
    std::string error;
    for (int i = 0; i < 50 && error.empty(); ++i) {
        try {
            connection->writeLine("5");
        } catch (const LinkError& e) {
            error = e.what();
        }
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(error.empty());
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

// The wait's own limit is far beyond the test's, so a wait that returns was
// ended by the post.
TEST_F(Wire, PostEndsTheWait)
{
    Outbox outbox;
    auto wakeup = std::make_shared<Wakeup>();
    outbox.attach(wakeup);
    constexpr int kHourMs = 3600 * 1000;
    std::promise<void> waiting;
    auto waited = std::async(std::launch::async, [&] {
        waiting.set_value();
        connection->waitForInput(kHourMs, wakeup.get());
    });
    waiting.get_future().wait();
    outbox.post("5");
    const bool ended = waited.wait_for(kDeadline) == std::future_status::ready;
    if (!ended)
        connection->interrupt();  // lets the wait go, so the test fails rather than hangs
    EXPECT_TRUE(ended) << "the post did not end the wait";
    outbox.detach(wakeup);
}

// A wait that does not watch the socket still ends with the teardown, and
// one started after it does not sleep at all.
TEST_F(Wire, InterruptEndsAWaitThatReadsNothing)
{
    auto wakeup = std::make_shared<Wakeup>();
    connection->wakeOnInterrupt(wakeup);
    peer->send("5\r\n");  // input that the wait must leave alone
    std::promise<void> waiting;
    auto waited = std::async(std::launch::async, [&] {
        waiting.set_value();
        connection->waitForWakeup(*wakeup);
    });
    waiting.get_future().wait();
    EXPECT_EQ(waited.wait_for(50ms), std::future_status::timeout);
    connection->interrupt();
    const bool ended = waited.wait_for(kDeadline) == std::future_status::ready;
    if (!ended)
        wakeup->notify();  // so the test fails rather than hangs
    EXPECT_TRUE(ended) << "the teardown did not end the wait";
    EXPECT_TRUE(connection->inputBufferEmpty());
    auto late = std::async(std::launch::async, [&] { connection->waitForWakeup(*wakeup); });
    const bool lateEnded = late.wait_for(kDeadline) == std::future_status::ready;
    if (!lateEnded)
        wakeup->notify();
    EXPECT_TRUE(lateEnded) << "a wait after the teardown slept";
    connection->wakeOnInterrupt(nullptr);
}

// A session that fails at once (as a partner's arrival does when no
// descriptor is left for its pump) ends only that partner: the server closes
// it and takes the next one.
TEST(Server, FailingSessionClosesThePartnerAndTheNextIsTaken)
{
    std::atomic<int> arrivals{0};
    TcpServer server(0, [&](Connection&) {
        ++arrivals;
        throw LinkError("no descriptor left");
    });
    ASSERT_FALSE(server.activate());

    for (int i = 1; i <= 2; ++i) {
        PeerSocket partner = PeerSocket::connectTo(server.port());
        EXPECT_TRUE(partner.sawClose());
        EXPECT_EQ(arrivals, i);
    }
}

}  // namespace
}  // namespace vexmoor::link
