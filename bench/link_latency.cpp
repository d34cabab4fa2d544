// Posted-to-handed-off latency of one move between two game links on
// loopback, beside a raw baseline: the same 3-byte line on a plain socket
// read by a thread blocked on the other end. Moves are posted at random
// moments so that they land anywhere in the pumps' waits.

#include "link/GameLink.h"
#include "link/LinkWindow.h"
#include "link/Outbox.h"
#include "link/UiQueue.h"
#include "net/Listen.h"
#include "net/Lookup.h"
#include "net/Socket.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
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

// The moment a line is handed to the UI thread is the moment it is queued.
class StampingQueue : public vexmoor::link::UiQueue {
public:
    void post(std::function<void()> work) override
    {
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            items_.push_back({now, std::move(work)});
        }
        posted_.notify_one();
    }
    // Runs queued work until a line was applied; the time it was queued.
    std::optional<Clock::time_point> nextLine(const std::atomic<int>& lines)
    {
        const int before = lines;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (lines == before) {
            std::unique_lock lock(mutex_);
            if (!posted_.wait_until(lock, deadline, [this] { return !items_.empty(); }))
                return std::nullopt;
            auto item = std::move(items_.front());
            items_.erase(items_.begin());
            lock.unlock();
            item.work();
            if (lines != before)
                return item.at;
        }
        return std::nullopt;
    }
    void runAll()
    {
        std::lock_guard lock(mutex_);
        for (auto& item : items_)
            item.work();
        items_.clear();
    }

private:
    struct Item {
        Clock::time_point at;
        std::function<void()> work;
    };
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Item> items_;
};

class QuietWindow : public vexmoor::link::LinkWindow {
public:
    void setStatus(vexmoor::game::Status status, const std::string&) override { connected = status == vexmoor::game::Status::ConnectedTo; }
    void setListenChecked(bool) override {}
    void systemBeep() override {}
    void showProblem(const vexmoor::link::Problem& problem) override { std::fprintf(stderr, "%s\n", problem.reason.c_str()); }
    void newGame() override {}
    void applyLine(const std::string&) override { ++lines; }
    std::optional<std::string> askAddress(const std::string&) override { return "127.0.0.1"; }
    void setSideChatActive(bool) override {}

    bool connected = false;
    std::atomic<int> lines{0};
};

class QuietFeedback : public vexmoor::game::Feedback {
public:
    void playLinkSound(vexmoor::game::LinkSound) override {}
    void playResultSound(vexmoor::game::ResultSound) override {}
    void flashWindow() override {}
};

struct Copy {
    QuietWindow window;
    QuietFeedback feedback;
    StampingQueue ui;
    Outbox outbox;
    GameLink link;
    Copy(std::uint16_t connectPort, const std::string& hostFile)
        : link(window, feedback, ui, outbox, LinkConfig{0, connectPort, hostFile})
    {
    }
};

struct Stats {
    double median;
    double p99;
};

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

std::vector<double> linkLatencies(Copy& from, Copy& to, std::mt19937& random)
{
    std::vector<double> us;
    for (int i = 0; i < kMoves; ++i) {
        pause(random);
        const auto posted = Clock::now();
        from.outbox.post(std::string(1, static_cast<char>('1' + i % 9)));
        const auto handedOff = to.ui.nextLine(to.window.lines);
        if (!handedOff)
            throw std::runtime_error("a move was lost");
        us.push_back(micros(*handedOff - posted));
    }
    return us;
}

std::pair<Socket, Socket> loopbackPair()
{
    using namespace vexmoor::net;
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
            std::size_t got = 0;
            while (got < sizeof line) {
                const ssize_t n = ::recv(fd, line + got, sizeof line - got, 0);
                if (n <= 0)
                    return;
                got += static_cast<std::size_t>(n);
            }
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

int main()
{
    const std::string hostFile = "/tmp/link_latency-host-" + std::to_string(::getpid()) + ".txt";
    std::mt19937 random(12345);

    Copy host(0, hostFile);
    host.link.listen();
    Copy joiner(host.link.listenPort(), hostFile);
    joiner.link.connectToPartner();
    // The host sends nothing before its connect effects have run.
    while (!host.window.connected) {
        host.ui.runAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::printf("%d moves each, posted at random moments (0-3 ms apart), loopback\n", kMoves);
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
    ::unlink(hostFile.c_str());
    return 0;
}
