// Posted-to-applied latency of one move between two game links on
// loopback, both on this thread's event loop, beside a raw baseline: the
// same 3-byte line on a plain socket read by a thread blocked on the other
// end. Moves are posted at random moments, with the event loop idle in
// between, so each one finds it asleep in its wait.

#include "link/GameLink.h"
#include "link/LinkEvents.h"
#include "link/Outbox.h"
#include "net/Listen.h"
#include "net/Lookup.h"
#include "net/Socket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vexmoor::link::GameLink;
using vexmoor::link::LinkConfig;
using vexmoor::link::Outbox;
using vexmoor::net::Socket;

constexpr int kMoves = 2000;

// Stamps the moment a line reaches the window, and ends the wait for it.
class QuietWindow : public vexmoor::link::LinkEvents {
public:
    void setStatus(vexmoor::game::Status status, const std::string&) override
    {
        connected = status == vexmoor::game::Status::ConnectedTo;
    }
    void setServerListening(bool) override {}
    void joinedLinkEnded() override {}
    void showProblem(const vexmoor::link::Problem& problem) override
    {
        std::fprintf(stderr, "%s\n", problem.reason.c_str());
    }
    void hostedPartnerArrived() override {}
    void linkUp(vexmoor::link::LinkSide, const std::string&) override {}
    void linkDown(vexmoor::link::LinkSide, const vexmoor::link::LinkEnd&) override {}
    // The time is taken before the loop is told to quit, so the loop's unwinding is not measured.
    // A line that arrives while nobody waits only leaves its stamp.
    void applyLine(const std::string&) override
    {
        applied = Clock::now();
        if (waiting)
            waiting->quit();
    }
    std::optional<std::string> askAddress(const std::string&) override { return "127.0.0.1"; }
    bool meetElsewhere(const std::string&) override { return false; }
    void setSideChatActive(bool) override {}
    void linkChanged() override {}

    bool connected = false;
    std::optional<Clock::time_point> applied;
    // Not owned: it points at a loop on the stack of linkLatencies, which sets it back to null
    // before that loop goes out of scope.
    QEventLoop* waiting = nullptr;
};

class QuietFeedback : public vexmoor::game::Feedback {
public:
    void playLinkSound(vexmoor::game::LinkSound) override {}
    void playResultSound(vexmoor::game::ResultSound) override {}
    void askForAttention() override {}
};

// One side of the game. The link is declared last because its constructor takes the three members
// above it, which must be built before it and destroyed after it.
struct Copy {
    QuietWindow window;
    QuietFeedback feedback;
    Outbox outbox;
    GameLink link;
    Copy(std::uint16_t connectPort, const std::string& hostFile)
        : link(window, feedback, outbox, LinkConfig{0, connectPort, hostFile})
    {
    }
};

struct Stats {
    double median;
    double p99;
};

// Takes a copy because it sorts, and needs at least one sample. With 2000 samples the median is
// index 1000, the upper of the two middle values, and the p99 is index 1980.
Stats stats(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void pause(std::mt19937& random)
{
    std::uniform_int_distribution<int> us(0, 3000);
    std::this_thread::sleep_for(std::chrono::microseconds(us(random)));
}

// Runs the event loop until `done` or five seconds have passed.
template <typename Done>
bool runUntil(Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Each turn runs the loop for about 5 ms, so a condition that changes without ending the loop
    // is noticed at the next turn.
    while (!done() && Clock::now() < deadline) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return done();
}

std::vector<double> linkLatencies(Copy& from, Copy& to, std::mt19937& random)
{
    std::vector<double> us;
    for (int i = 0; i < kMoves; ++i) {
        pause(random);
        // Cleared before the post, as an old stamp would pass for this move's arrival.
        to.window.applied.reset();
        QEventLoop waiting;
        to.window.waiting = &waiting;
        // The loop is the timer's context, so the timer is dropped with it and cannot cut a later
        // move short.
        QTimer::singleShot(5000, &waiting, &QEventLoop::quit);
        const auto posted = Clock::now();
        from.outbox.post(std::string(1, static_cast<char>('1' + i % 9)));
        // If the post has already delivered the line, quit() came before exec() and had no effect;
        // entering the loop then would wait for the five-second timer.
        if (!to.window.applied)
            waiting.exec();
        to.window.waiting = nullptr;
        if (!to.window.applied)
            throw std::runtime_error("a move was lost");
        us.push_back(micros(*to.window.applied - posted));
    }
    return us;
}

std::pair<Socket, Socket> loopbackPair()
{
    using namespace vexmoor::net;
    // Port 0 lets the system pick a free one, which listener.port gives to the connect below. That
    // connect completes in the listener's queue before anyone accepts, so one thread can set up
    // both ends in turn.
    const Listening listener = listenOn(numericAddresses("127.0.0.1", 0)->endpoints.front(), 1, Mode::Blocking);
    Connected client = connectFirst(numericAddresses("127.0.0.1", listener.port)->endpoints);
    if (!client.socket.valid())
        throw std::runtime_error("raw connect failed");
    return {std::move(client.socket), acceptClient(listener.socket, Mode::Blocking).socket};
}

std::vector<double> rawLatencies(std::mt19937& random)
{
    auto [writer, reader] = loopbackPair();
    std::atomic<Clock::rep> received{0};
    std::atomic<int> count{0};
    std::thread blocked([&, fd = reader.fd()] {
        char line[3];
        for (int i = 0; i < kMoves; ++i) {
            // TCP may deliver the three bytes in pieces, so the line counts as received only when
            // all have come.
            std::size_t got = 0;
            while (got < sizeof line) {
                const ssize_t n = ::recv(fd, line + got, sizeof line - got, 0);
                if (n <= 0)
                    return;
                got += static_cast<std::size_t>(n);
            }
            // Stored before the count goes up, so a sender that sees the new count reads this
            // line's time and not the one before.
            received = Clock::now().time_since_epoch().count();
            ++count;
            count.notify_one();
        }
    });
    std::vector<double> us;
    for (int i = 0; i < kMoves; ++i) {
        pause(random);
        const auto sent = Clock::now();
        ::send(writer.fd(), "5\r\n", 3, MSG_NOSIGNAL);
        // Sleeps while the count is still i: move 0 waits for it to leave 0. If the reader was
        // faster, the count is already 1 and this returns at once.
        count.wait(i);
        us.push_back(micros(Clock::duration(received.load()) - sent.time_since_epoch()));
    }
    blocked.join();
    return us;
}

void print(const char* what, const Stats& s)
{
    std::printf("%-26s median %8.1f us   p99 %8.1f us\n", what, s.median, s.p99);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string hostFile = "/tmp/link_latency-host-" + std::to_string(::getpid()) + ".txt";
    std::mt19937 random(12345);

    Copy host(0, hostFile);
    host.link.listen();
    // The host has to be listening by now, as the joiner is built with the port it listens on.
    Copy joiner(host.link.listenPort(), hostFile);
    joiner.link.connectToPartner();
    // The host sends nothing before its connect effects have run.
    if (!runUntil([&] { return host.window.connected && joiner.link.clientConnected(); })) {
        std::fprintf(stderr, "the copies did not connect\n");
        return 1;
    }

    std::printf("%d moves each, posted at random moments (0-3 ms apart), loopback, one event loop\n", kMoves);
    const Stats raw = stats(rawLatencies(random));
    const Stats hostToJoiner = stats(linkLatencies(host, joiner, random));
    const Stats joinerToHost = stats(linkLatencies(joiner, host, random));
    print("raw socket, blocked read", raw);
    print("link host -> joiner", hostToJoiner);
    print("link joiner -> host", joinerToHost);
    std::printf("link median / raw median: %.2f and %.2f (target within 2)\n", hostToJoiner.median / raw.median,
                joinerToHost.median / raw.median);

    joiner.link.close();
    host.link.close();
    // Deferred deletions normally run from an event loop, and none runs any more, so they are
    // carried out by hand while both copies still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ::unlink(hostFile.c_str());
    return 0;
}
