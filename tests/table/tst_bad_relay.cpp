// A relay that misbehaves, scripted on loopback: one that says "ok" and
// then passes on nothing, and one that pairs as a relay does and then
// sends bytes no partner sealed. Each ends the meeting or the link with
// the relay's own box, once, and no side goes on saying it is linked.

#include "TestTable.h"

#include "relay/RelayDialer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vexmoor::table::test {
namespace {

// Pairs the clients of one token as the real relay does (two sides, "ok"
// to both, then each one's bytes to the other), or, told to be silent,
// answers every handshake "ok" and passes nothing on.
class ScriptedRelay {
public:
    explicit ScriptedRelay(bool silent) : silent_(silent)
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection())
                QObject::connect(client, &QTcpSocket::readyRead, [this, client] { onBytes(client); });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int paired() const { return int(partner_.size()); }

    // Bytes no partner sealed, to every client of the channels chosen
    // (by their order of pairing: the game's first, as each table dials).
    void sendGarbage(bool game, bool chat)
    {
        for (const auto& [client, index] : pairIndex_) {
            if ((index % 2 == 0) ? game : chat)
                client->write(QByteArray(500, 'x'));
        }
    }

private:
    void onBytes(QTcpSocket* client)
    {
        if (const auto to = partner_.find(client); to != partner_.end()) {
            to->second->write(client->readAll());
            return;
        }
        line_[client] += client->readAll();
        const qsizetype end = line_[client].indexOf('\n');
        if (end < 0)
            return;
        const QList<QByteArray> words = line_[client].left(end).split(' ');  // please relay T for side S
        if (silent_ || words.size() != 6) {
            client->write("ok\n");
            return;
        }
        QTcpSocket*& waiting = waiting_[words[2]];
        if (!waiting) {
            waiting = client;
            return;
        }
        partner_[client] = waiting;
        partner_[waiting] = client;
        // Both sides of one channel share its index.
        const int index = pairings_++;
        pairIndex_[client] = index;
        pairIndex_[waiting] = index;
        waiting->write("ok\n");
        client->write("ok\n");
        waiting = nullptr;
    }

    const bool silent_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> line_;
    std::map<QByteArray, QTcpSocket*> waiting_;
    std::map<QTcpSocket*, QTcpSocket*> partner_;
    std::map<QTcpSocket*, int> pairIndex_;
    int pairings_ = 0;
};

std::function<void(TableConfig&)> at(const ScriptedRelay& relay)
{
    return [port = relay.port()](TableConfig& config) { config.choices.relay = net::PartnerAddress{"127.0.0.1", port}; };
}

// A while longer, for anything more that would come: a second box, say.
void settle(TestTable& table)
{
    table.loop.runUntil([] { return false; }, std::chrono::milliseconds(1000));
}

// Nothing but the relay's box: never a socket error, the link's problem
// box, or a second box.
void toldOnceAsTheRelays(TestTable& table)
{
    EXPECT_EQ(table.view.relayProblems, std::vector<RelayProblem>{RelayProblem::Faulty});
    EXPECT_TRUE(table.view.socketErrors.empty());
    EXPECT_TRUE(table.view.problems.empty());
    EXPECT_FALSE(table->linked());
    EXPECT_TRUE(table.view.statusIs(game::Status::Listening));
}

TEST(BadRelay, OkAndThenSilenceIsNoMeeting)
{
    ScriptedRelay relay(true);
    TestTable host(at(relay));
    host->inviteViaRelay();
    ASSERT_TRUE(host.view.invitation);
    TestTable guest(at(relay));
    guest.view.answer = *host.view.invitation;
    guest->connectToPartner();
    // Within the bound for the partner's header, however slow the machine.
    ASSERT_TRUE(host.loop.runUntil([&] { return !host.view.relayProblems.empty() && !guest.view.relayProblems.empty(); },
                                   relay::RelayDialer::kHeaderWait * 4));
    settle(host);
    for (TestTable* table : {&host, &guest})
        toldOnceAsTheRelays(*table);
    EXPECT_FALSE(host.view.invitation) << "the invitation ends, with the box";
}

TEST(BadRelay, BytesThatDoNotOpenEndTheLinkOnce)
{
    struct Case {
        bool game, chat;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(c.game ? (c.chat ? "both channels" : "the game's") : "the chat's");
        ScriptedRelay relay(false);
        TestTable host(at(relay));
        TestTable guest(at(relay));
        host->inviteViaRelay();
        ASSERT_TRUE(host.view.invitation);
        guest.view.answer = *host.view.invitation;
        guest->connectToPartner();
        ASSERT_TRUE(host.runUntil([&] { return host->linked() && guest->linked(); }));
        ASSERT_EQ(relay.paired(), 4);

        relay.sendGarbage(c.game, c.chat);
        ASSERT_TRUE(host.runUntil([&] { return !host->linked() && !guest->linked(); }));
        settle(host);
        for (TestTable* table : {&host, &guest})
            toldOnceAsTheRelays(*table);
    }
}

}  // namespace
}  // namespace vexmoor::table::test
