// The side-chat listener flooded, and the whole process run out of
// descriptors with clients on both the side-chat and the game port.

#include "ChatFakes.h"
#include "LinkTestSupport.h"
#include "ProcessProbe.h"
#include "chat/ServerSocket.h"
#include "link/GameLink.h"
#include "link/Outbox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexmoor::chat::ChatLog;
using vexmoor::chat::ServerSocket;
using vexmoor::stress::timed;
namespace lt = vexmoor::link::test;

// Leaving takes milliseconds; the guard only tells a hang from a slow
// machine.
constexpr auto kHangGuard = 10s;

// The side-chat listener on an ephemeral loopback port.
struct ChatListener {
    ChatListener()
    {
        server.setListenAddress(QStringLiteral("127.0.0.1"));
        server.setActive(true);
    }
    ChatLog log;
    FakeChatEvents events;
    vexmoor::test::FeedbackRecorder feedback;
    ServerSocket server{0, log, events, feedback};
};

// Runs Qt's events (and `also`) until `done` holds or time runs out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<void()>& also = [] {})
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Waits for events a few ms at a time, so this loop costs no CPU
        // of its own.
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
        also();
    }
    return true;
}

// A blocking writer on its own thread: `total` bytes (or until the
// listener drops it), then "END" and a close.
class Flood {
public:
    Flood(quint16 port, long long total) : thread_([this, port, total] { run(port, total); }) {}
    ~Flood() { thread_.join(); }
    bool done() const { return done_; }
    long long sent() const { return sent_; }

private:
    void run(quint16 port, long long total)
    {
        lt::PeerSocket peer = lt::PeerSocket::connectTo(port);
        const std::string block(64 * 1024, 'f');
        try {
            while (sent_ < total) {
                peer.send(block);
                sent_ += static_cast<long long>(block.size());
            }
            peer.send("END");
        } catch (const std::exception&) {
            // the listener went away
        }
        peer.close();
        done_ = true;
    }

    std::atomic<long long> sent_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(ChatFlood, HundredMegabytesKeepMemoryBounded)
{
    ChatListener chat;
    const long rssBefore = vexmoor::stress::statusKb("VmRSS");
    constexpr long long kTotal = 100LL * 1024 * 1024;
    {
        Flood flood(chat.server.serverPort(), kTotal);
        ASSERT_TRUE(pumpUntil([&] { return flood.done() && chat.events.status() == "Listening"; }, 150s));
        EXPECT_EQ(flood.sent(), kTotal);
    }
    const long peak = vexmoor::stress::statusKb("VmHWM");
    std::printf("flood: %lld MB sent; VmRSS %ld kB before, VmHWM %ld kB after (growth %ld kB); log %lld chars\n",
                kTotal >> 20, rssBefore, peak, peak - rssBefore, static_cast<long long>(chat.log.size()));
    EXPECT_LE(chat.log.size(), ChatLog::kMaxChars);
    // Each read starts a line, and "END" may come in a read of its own.
    EXPECT_TRUE(chat.log.text().remove(QLatin1Char('\n')).endsWith(QStringLiteral("fEND")));
#ifndef __SANITIZE_ADDRESS__
    // The log keeps 1 MiB of text (2 MiB as UTF-16, with its slack and the
    // copies a trim makes); a generous bound, far below what was sent.
    // AddressSanitizer holds freed blocks back on purpose, so its figure
    // says nothing about ours.
    EXPECT_LT(peak - rssBefore, 64L * 1024);
#endif
}

TEST(ChatFlood, LeavingDuringAFloodEnds)
{
    ChatListener chat;
    Flood flood(chat.server.serverPort(), 1LL << 40);
    ASSERT_TRUE(pumpUntil([&] { return flood.sent() > (8 << 20); }, 30s));
    EXPECT_LT(timed([&] { chat.server.setActive(false); }), kHangGuard);
    EXPECT_TRUE(pumpUntil([&] { return flood.done(); }, kHangGuard));
}

// Whether the listener has closed this client's connection: an end of
// stream or a reset, never a byte.
bool closedOnUs(const lt::PeerSocket& client)
{
    char byte;
    const ssize_t n = ::recv(client.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    EXPECT_LE(n, 0) << "the listener sent a byte";
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A thousand clients come, the first twenty staying: the first few are
// served, every other is closed at once without a word, and the listener
// holds no more of them than that, in descriptors or in memory.
TEST(ChatCrowd, ServesAFewAndClosesTheRestAtOnce)
{
    ChatListener chat;
    const quint16 port = chat.server.serverPort();
    const int fdsBefore = vexmoor::stress::openDescriptors();
    const long rssBefore = vexmoor::stress::statusKb("VmRSS");

    constexpr int kClients = 1000;
    constexpr int kStaying = 20;
    std::vector<lt::PeerSocket> staying;
    for (int i = 0; i < kClients; ++i) {
        lt::PeerSocket client = lt::PeerSocket::connectTo(port);
        if (i < kStaying)
            staying.push_back(std::move(client));
        // A turn of the event loop, as the window would have, so the
        // listener's queue never fills: it takes one client per turn.
        QCoreApplication::processEvents();
    }
    const qsizetype served = ServerSocket::kMaxClients;
    // Settled when the listener holds only the served clients' descriptors.
    const auto settled = [&] {
        return vexmoor::stress::openDescriptors() == fdsBefore + kStaying + static_cast<int>(served);
    };
    ASSERT_TRUE(pumpUntil(settled, 60s));
    const long rssAfter = vexmoor::stress::statusKb("VmRSS");
    std::printf("crowd: %d clients, %d staying; VmRSS %ld kB before, %ld kB after (growth %ld kB)\n", kClients,
                kStaying, rssBefore, rssAfter, rssAfter - rssBefore);

    // The first to come are the ones served; nobody else was announced,
    // with a sound or otherwise.
    for (int i = 0; i < kStaying; ++i)
        EXPECT_EQ(closedOnUs(staying[i]), i >= served) << "client " << i;
    EXPECT_EQ(chat.feedback.count("connect"), served);
    EXPECT_EQ(chat.feedback.count("disconnect"), 0);
#ifndef __SANITIZE_ADDRESS__
    // Held clients would cost a few kB each; the served ones far less than
    // this. AddressSanitizer holds freed blocks back, so its figure would
    // say nothing about ours.
    EXPECT_LT(rssAfter - rssBefore, 1024L);
#endif

    // When the served clients leave, the listener takes the next and reads
    // its text.
    staying.clear();
    ASSERT_TRUE(pumpUntil([&] { return chat.feedback.count("disconnect") == served; }, kHangGuard));
    lt::PeerSocket next = lt::PeerSocket::connectTo(port);
    next.send("hallo");
    ASSERT_TRUE(pumpUntil([&] { return chat.log.text().contains(QStringLiteral("hallo")); }, kHangGuard));
    EXPECT_EQ(chat.feedback.count("connect"), served + 1);
}

// A child process holding many half-open connections: it connects without
// waiting, then holds them until told to leave. Only async-signal-safe
// calls after the fork.
class Crowd {
public:
    Crowd(std::initializer_list<quint16> ports, int perPort)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            throw std::runtime_error("pipe");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::vector<quint16> list(ports);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            // The crowd is not bound by a limit its parent set on itself.
            rlimit all{};
            ::getrlimit(RLIMIT_NOFILE, &all);
            all.rlim_cur = all.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &all);
            for (quint16 port : list) {
                address.sin_port = htons(port);
                for (int i = 0; i < perPort; ++i) {
                    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                }
            }
            char c = 1;
            if (::write(fromChild[1], &c, 1) != 1)
                ::_exit(1);
            // Until the parent closes its end.
            while (::read(toChild[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        leave_ = toChild[1];
        char c;
        const bool started = ::read(fromChild[0], &c, 1) == 1;  // every connect has been started
        ::close(fromChild[0]);
        if (!started)
            throw std::runtime_error("the crowd did not start");
    }
    ~Crowd() { leave(); }
    void leave()
    {
        if (pid_ <= 0)
            return;
        ::close(leave_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int leave_ = -1;
};

// Lowers this process's descriptor limit for as long as it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

// Takes the descriptors left free, as a crowd of held clients would: the
// listeners keep only a few of theirs.
class DescriptorFiller {
public:
    ~DescriptorFiller() { release(); }
    // Takes all that are free now; again for any freed since.
    void fill()
    {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fds_.push_back(fd);
    }
    void release()
    {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

// One copy's two listeners, with the fakes behind them.
struct BothPorts {
    BothPorts()
    {
        window.match = &match;
        link.listen();
        // A first partner on each port while descriptors are plenty: the
        // undefined-behaviour checker reads memory through a pipe the first
        // time it meets a type, and with no descriptor left it would report
        // a fault that is not there.
        lt::PeerSocket chatter = lt::PeerSocket::connectTo(chat.server.serverPort());
        lt::PeerSocket partner = lt::PeerSocket::connectTo(link.listenPort());
        pump([&] { return window.saw("newGame") && chat.feedback.count("connect") == 1; });
        chatter.close();
        partner.close();
        pump([&] { return window.saw("sound:disconnect") && chat.feedback.count("disconnect") == 1; });
        // The same for what a full table meets next: the link's close.
        link.close();
        link.listen();
    }
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
    {
        return pumpUntil(done, limit);
    }

    ChatListener chat;
    lt::FakeWindow window;
    vexmoor::test::FeedbackRecorder feedback{window.calls};
    vexmoor::link::Outbox outbox;
    vexmoor::game::MatchController match{outbox, feedback};
    vexmoor::link::GameLink link{window, feedback, outbox, {0, 0, "/nonexistent/host.txt"}};
};

constexpr rlim_t kLowLimit = 64;
constexpr int kClientsPerPort = 100;  // more than the limit, on each port

TEST(OutOfDescriptors, NeitherSpinsNorStopsAcceptingForGood)
{
    BothPorts copy;
    copy.chat.server.setActive(true);
    const quint16 chatPort = copy.chat.server.serverPort();
    const quint16 gamePort = copy.link.listenPort();
    ASSERT_LT(vexmoor::stress::openDescriptors(), static_cast<int>(kLowLimit) - 8);

    std::chrono::milliseconds cpu{}, wall{};
    {
        DescriptorLimit limit(kLowLimit);
        Crowd crowd({gamePort, chatPort}, kClientsPerPort);
        DescriptorFiller filler;
        // Until the table is full, then a second with nothing but refusals.
        ASSERT_TRUE(copy.pump([&] {
            filler.fill();
            return vexmoor::stress::openDescriptors() >= static_cast<int>(kLowLimit) - 1;
        }));
        // A while of the program's own event loop, as it runs. A listener
        // that spins on its pending connection keeps a core busy for all of
        // it; one that waits uses next to nothing. A tenth of the time
        // passed tells the two apart on any machine, however loaded.
        const auto cpuBefore = vexmoor::stress::cpuTime();
        wall = timed([] {
            QEventLoop loop;
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
        });
        cpu = vexmoor::stress::cpuTime() - cpuBefore;

        filler.release();
        crowd.leave();
        ASSERT_TRUE(copy.pump([] { return vexmoor::stress::openDescriptors() < static_cast<int>(kLowLimit) / 2; }));
        // Every partner that leaves has arrived: no "disconnect" without its
        // "connect", even for one whose arrival failed for want of descriptors.
        ASSERT_TRUE(copy.pump([&] {
            return copy.window.count("sound:disconnect") == copy.window.count("sound:connect");
        }));
    }

    // Judged once descriptors are plenty again: a failure's message needs
    // some, and so does the undefined-behaviour checker that watches it.
    std::printf("out of descriptors: %lld ms of CPU in %lld ms\n", static_cast<long long>(cpu.count()),
                static_cast<long long>(wall.count()));
    EXPECT_LT(cpu, wall / 10);  // waits, does not spin

    // A new partner on each port is taken again. The crowd's dead
    // connections may still fill the chat's queue, and only this thread's
    // event loop empties it, so the connect waits on a thread of its own.
    // Served ones may hold the chat's places until it sees them gone; a
    // chatter turned away meanwhile comes again.
    bool heard = false;
    for (int attempt = 0; attempt < 20 && !heard; ++attempt) {
        auto connecting = std::async(std::launch::async, [chatPort] { return lt::PeerSocket::connectTo(chatPort); });
        ASSERT_TRUE(copy.pump([&] { return connecting.wait_for(0s) == std::future_status::ready; }));
        lt::PeerSocket chatter = connecting.get();
        ::send(chatter.fd(), "weer", 4, MSG_NOSIGNAL);
        ASSERT_TRUE(copy.pump([&] {
            heard = copy.chat.log.text().contains(QStringLiteral("weer"));
            return heard || closedOnUs(chatter);
        }));
    }
    EXPECT_TRUE(heard);
    const int games = copy.window.count("newGame");
    lt::PeerSocket partner = lt::PeerSocket::connectTo(gamePort);
    EXPECT_TRUE(copy.pump([&] { return copy.window.count("newGame") > games; }));
}

TEST(OutOfDescriptors, LeavingEnds)
{
    BothPorts copy;
    const quint16 chatPort = copy.chat.server.serverPort();
    DescriptorLimit limit(kLowLimit);
    Crowd crowd({copy.link.listenPort(), chatPort}, kClientsPerPort);
    DescriptorFiller filler;
    ASSERT_TRUE(copy.pump([&] {
        filler.fill();
        return vexmoor::stress::openDescriptors() >= static_cast<int>(kLowLimit) - 1;
    }));
    EXPECT_LT(timed([&] {
                  copy.chat.server.setActive(false);
                  copy.link.close();
              }),
              kHangGuard);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
