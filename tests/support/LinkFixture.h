#pragma once

#include "LinkTestSupport.h"
#include "support/FeedbackRecorder.h"
#include "game/MatchController.h"
#include "link/GameLink.h"
#include "link/Outbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace vexmoor::link::test {

// One copy of the program without its window: a fake window with a real
// match behind it, the event loop the test turns, and the link on
// ephemeral ports.
struct LinkFixture : ::testing::Test {
    LinkFixture() : connectPort(host.port()) { window.match = &match; }

    // Joining goes to `connectPort`, which a test sets before it joins.
    GameLink& link()
    {
        if (!link_)
            link_ = std::make_unique<GameLink>(window, feedback, outbox, LinkConfig{0, connectPort, hostFile});
        return *link_;
    }
    // Turns the event loop until the window has seen `call`.
    bool runUntilSeen(const std::string& call)
    {
        return ui.runUntil([&] { return window.saw(call); });
    }
    // A partner on our game server, once the connect effects have run.
    PeerSocket partner()
    {
        const int before = window.count("newGame");
        PeerSocket p = PeerSocket::connectTo(link().listenPort());
        if (!ui.runUntil([&] { return window.count("newGame") > before; }))
            throw std::runtime_error("the partner was not taken");
        return p;
    }
    // Joins our plain host and returns its end of the link, once the
    // connect effects have run.
    PeerSocket join()
    {
        link().connectToPartner();
        auto accepted = host.accept();
        if (!accepted || !ui.runUntil([&] { return link().clientConnected(); }))
            throw std::runtime_error("nobody joined");
        return std::move(*accepted);
    }
    // Plays "E1 R2 ..." on the match: E a local click, R a partner's move.
    void play(const std::string& moves)
    {
        for (std::size_t i = 0; i + 1 < moves.size(); i += 3) {
            const int cell = moves[i + 1] - '0';
            if (moves[i] == 'E')
                match.playOwnMove(cell);
            else
                match.applyPartnerLine(std::string(1, moves[i + 1]));
        }
    }

    PeerListener host;  // a plain host to join
    FakeWindow window;
    vexmoor::test::FeedbackRecorder feedback{window.calls};
    TestLoop ui;
    Outbox outbox;
    game::MatchController match{outbox, feedback};
    std::uint16_t connectPort;
    const std::string hostFile = uniqueHostFile();

    ~LinkFixture() override
    {
        link_.reset();
        TestLoop::freeDeleted();
        ::unlink(hostFile.c_str());
    }

private:
    static std::string uniqueHostFile()
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = c == '/' ? '_' : c;
        return ::testing::TempDir() + "host-" + std::to_string(::getpid()) + "-" + name + ".txt";
    }

    std::unique_ptr<GameLink> link_;
};

}  // namespace vexmoor::link::test
