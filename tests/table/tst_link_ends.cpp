// Every way a game link ends, hosted and joined, direct and through the
// relay: closed by the partner, failed, or ended here. Whatever the window
// showed and played on the way stays as it always was; what the table
// works out from the link being up (the computer on offer, the
// announcement, the ports asked of the router, the screen reader's news)
// follows the link's end on every path.
#include "FakeRouter.h"
#include "TestTable.h"

#include "RealRelay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace vexmoor::table::test {
namespace {

using vexmoor::test::FakeRouter;
using vexmoor::test::RouterTable;

// Stands between one table and the relay, passing each of its connections
// on both ways. Once spoilNextFrame() is called, the next frame that comes
// from the relay on each connection has a byte changed past its two bytes
// of length, counted from there however the bytes are split, so that the
// table cannot open it.
class RelayTap : public QObject {
public:
    explicit RelayTap(quint16 relayPort) : relayPort_(relayPort)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* near = server_.nextPendingConnection())
                pass(near);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Call while the connections are quiet, so that the next byte from the
    // relay starts a frame.
    void spoilNextFrame()
    {
        for (auto& pair : pairs_)
            pair->untilSpoilt = 2;
    }

private:
    struct Pair {
        QTcpSocket* near;
        QTcpSocket* far;
        int untilSpoilt = -1;  // bytes to pass before the one changed; -1: none
    };

    void pass(QTcpSocket* near)
    {
        near->setParent(this);
        auto* far = new QTcpSocket(this);
        far->connectToHost(QHostAddress::LocalHost, relayPort_);
        auto& pair = *pairs_.emplace_back(std::make_unique<Pair>(Pair{near, far}));
        QObject::connect(near, &QTcpSocket::readyRead, far, [near, far] { far->write(near->readAll()); });
        QObject::connect(far, &QTcpSocket::readyRead, near, [&pair] {
            QByteArray bytes = pair.far->readAll();
            if (pair.untilSpoilt >= 0 && pair.untilSpoilt < bytes.size()) {
                bytes[pair.untilSpoilt] = char(bytes[pair.untilSpoilt] ^ 0x20);
                pair.untilSpoilt = -1;
            } else if (pair.untilSpoilt >= 0) {
                pair.untilSpoilt -= int(bytes.size());
            }
            pair.near->write(bytes);
        });
        QObject::connect(near, &QTcpSocket::disconnected, far, &QTcpSocket::disconnectFromHost);
        QObject::connect(far, &QTcpSocket::disconnected, near, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer server_;
    const quint16 relayPort_;
    std::vector<std::unique_ptr<Pair>> pairs_;
};

enum class Side { Hosted, Joined };
enum class Route { Direct, Relay };
enum class How { PartnerCloses, Fails, EndedHere };

// The table under test with its link up, and the partner at the other end:
// a plain socket, or a second table through the relay.
struct LinkUnderTest {
    std::shared_ptr<RouterTable> router = std::make_shared<RouterTable>();
    std::function<void(TableConfig&)> withRouter(std::optional<net::PartnerAddress> relay)
    {
        return [this, relay](TableConfig& config) {
            config.router = [router = router] { return std::make_unique<FakeRouter>(router); };
            config.reach.findIpv6 = [] { return std::string(); };
            config.choices.relay = relay;
        };
    }

    std::unique_ptr<RelayTap> tap;
    std::unique_ptr<TestTable> t;
    std::unique_ptr<TestTable> partnerTable;
    std::optional<link::test::PeerListener> listener;
    std::optional<PeerSocket> peer;
};

bool heard(const TestTable& t, const std::string& sound)
{
    return std::find(t.heard.begin(), t.heard.end(), sound) != t.heard.end();
}

int count(const std::vector<News>& news, News::Kind kind)
{
    return int(std::count_if(news.begin(), news.end(), [kind](const News& n) { return n.kind == kind; }));
}

TEST(LinkEnds, EveryWayALinkEnds)
{
    const bool relayAvailable = RealRelay::available();
    RealRelay relay;
    if (relayAvailable) {
        ASSERT_TRUE(relay.start()) << relay.output().toStdString();
    }

    const struct {
        const char* name;
        Side side;
        Route route;
        How how;
        // What the window showed and played on the way, as it always has.
        bool disconnectSound;
        int beeps;
        bool hostingProblem;
        bool listeningAfter;  // the status says "Luisteren..." (else it still names the partner)
    } cases[] = {
        {"hosted, the partner closes", Side::Hosted, Route::Direct, How::PartnerCloses, true, 0, false, true},
        {"hosted, the partner resets", Side::Hosted, Route::Direct, How::Fails, true, 0, true, true},
        {"hosted, broken here", Side::Hosted, Route::Direct, How::EndedHere, true, 0, false, true},
        {"joined, the partner closes", Side::Joined, Route::Direct, How::PartnerCloses, false, 1, false, false},
        {"joined, the partner resets", Side::Joined, Route::Direct, How::Fails, false, 0, false, false},
        {"joined, broken here", Side::Joined, Route::Direct, How::EndedHere, true, 1, false, true},
        {"relay host, the guest leaves", Side::Hosted, Route::Relay, How::PartnerCloses, true, 0, false, true},
        // Not the partner's doing but the relay's: its own box (below), and
        // the link ends as when the relay goes.
        {"relay host, a frame that does not open", Side::Hosted, Route::Relay, How::Fails, true, 0, false, true},
        {"relay host, broken here", Side::Hosted, Route::Relay, How::EndedHere, true, 0, false, true},
        {"relay guest, the host leaves", Side::Joined, Route::Relay, How::PartnerCloses, false, 1, false, false},
        {"relay guest, a frame that does not open", Side::Joined, Route::Relay, How::Fails, false, 1, false, true},
        {"relay guest, broken here", Side::Joined, Route::Relay, How::EndedHere, true, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.route == Route::Relay && !relayAvailable) {
            std::cout << "skipped " << c.name << ": twist3 (magic-wormhole-transit-relay) is not installed\n";
            continue;
        }
        LinkUnderTest link;
        if (c.route == Route::Direct) {
            link.t = std::make_unique<TestTable>(link.withRouter(std::nullopt));
            if (c.side == Side::Hosted) {
                link.peer = link.t->partner();
            } else {
                link.listener.emplace();
                link.t->view.answer = "127.0.0.1:" + std::to_string(link.listener->port());
                (*link.t)->connectToPartner();
                link.peer = link.listener->accept(kGuard);
                ASSERT_TRUE(link.peer);
                ASSERT_TRUE(link.t->runUntil([&] { return (*link.t)->linked(); }));
            }
        } else {
            link.tap = std::make_unique<RelayTap>(relay.port());
            const net::PartnerAddress viaTap{"127.0.0.1", link.tap->port()};
            const net::PartnerAddress direct{"127.0.0.1", relay.port()};
            link.t = std::make_unique<TestTable>(link.withRouter(viaTap));
            link.partnerTable = std::make_unique<TestTable>(link.withRouter(direct));
            TestTable& host = c.side == Side::Hosted ? *link.t : *link.partnerTable;
            TestTable& guest = c.side == Side::Hosted ? *link.partnerTable : *link.t;
            host->inviteViaRelay();
            ASSERT_TRUE(host.view.invitation);
            guest.view.answer = *host.view.invitation;
            guest->connectToPartner();
            ASSERT_TRUE(host.runUntil([&] { return host->linked() && guest->linked(); }));
        }
        TestTable& t = *link.t;
        t->setInternetWanted(true);
        // A joined copy is not announced at all: it does not listen.
        EXPECT_EQ(t.announced.published, c.side == Side::Hosted);
        EXPECT_TRUE(t.announced.playing || !t.announced.published);
        EXPECT_FALSE(t.shown().computerOffered);
        EXPECT_EQ(count(t.view.allNews(), News::Kind::Linked), 1);
        t.heard.clear();
        const int beepsBefore = t.view.beeps;

        switch (c.how) {
        case How::PartnerCloses:
            if (link.peer)
                link.peer->close();
            else
                (*link.partnerTable)->breakLink();
            break;
        case How::Fails:
            if (link.peer) {
                link.peer->reset();
            } else {
                link.tap->spoilNextFrame();
                (*link.partnerTable)->clickCell(1);
            }
            break;
        case How::EndedHere:
            t->breakLink();
            break;
        }
        ASSERT_TRUE(t.runUntil([&] { return !t->linked(); }));
        // A failing joined link says nothing at all: the table is idle once
        // the screen reader has been told.
        ASSERT_TRUE(t.runUntil([&] { return count(t.view.allNews(), News::Kind::LinkLost) == 1; }));

        // The window, as ever.
        EXPECT_EQ(heard(t, "disconnect"), c.disconnectSound);
        EXPECT_EQ(t.view.beeps - beepsBefore, c.beeps);
        EXPECT_EQ(t.view.problems.size(), c.hostingProblem ? 1u : 0u);
        if (c.hostingProblem && !t.view.problems.empty()) {
            EXPECT_EQ(t.view.problems[0].kind, link::Problem::Kind::HostingError);
        }
        EXPECT_EQ(t.view.status().status == game::Status::Listening, c.listeningAfter);
        const bool relayFaulty = c.route == Route::Relay && c.how == How::Fails;
        EXPECT_EQ(t.view.relayProblems, relayFaulty ? std::vector<RelayProblem>{RelayProblem::Faulty}
                                                    : std::vector<RelayProblem>{});
        EXPECT_TRUE(t.view.socketErrors.empty());

        // What follows from the link being gone.
        EXPECT_TRUE(t.shown().computerOffered);
        EXPECT_FALSE(t.announced.published && t.announced.playing);
        // And, where the game server does not listen either, that nobody
        // can come now.
        std::vector<News> lost{News{News::Kind::LinkLost, 0, {}}};
        if (!t->gameLink().serverActive())
            lost.push_back(News{News::Kind::NotListening, 0, {}});
        EXPECT_EQ(t.view.news.back(), lost);
        t->listen();
        EXPECT_TRUE(t.announced.published);
        EXPECT_FALSE(t.announced.playing);
        const std::uint16_t game = t->gameLink().listenPort();
        EXPECT_TRUE(t.runUntil([&] { return link.router->mapsNow(game, game); }));
        t->togglePlayComputer();
        EXPECT_TRUE(t->playingComputer());
        EXPECT_EQ(count(t.view.allNews(), News::Kind::LinkLost), 1);
    }
}

// Joined, then listening again, a second partner comes to the game server:
// the one who leaves first leaves the other linked, and "Afsluiten" ends
// both, though it drops the joined one without a word.
TEST(LinkEnds, HostedAndJoinedAtOnce)
{
    TestTable t;
    link::test::PeerListener far;
    t.view.answer = "127.0.0.1:" + std::to_string(far.port());
    t->connectToPartner();
    std::optional<PeerSocket> joined = far.accept(kGuard);
    ASSERT_TRUE(joined);
    ASSERT_TRUE(t.runUntil([&] { return t->linked(); }));
    t->listen();
    {
        PeerSocket hosted = t.partner();
        EXPECT_TRUE(t->linked());
    }
    ASSERT_TRUE(t.statusBecomes(game::Status::Listening));
    EXPECT_TRUE(t->linked()) << "the joined partner is still there";
    EXPECT_TRUE(t.announced.playing);
    EXPECT_FALSE(t.shown().computerOffered);

    PeerSocket hosted = t.partner();
    t->exit();
    EXPECT_FALSE(t->linked());
    EXPECT_TRUE(t.shown().computerOffered);
    EXPECT_TRUE(joined->sawClose(kGuard));
}

}  // namespace
}  // namespace vexmoor::table::test
