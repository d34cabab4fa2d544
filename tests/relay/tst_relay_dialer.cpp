// Meeting the partner through a real relay on loopback: two copies with
// one code are paired for the game and the chat alike, and what they write
// arrives; a relay that is gone, refuses, is no relay or closes, a code
// nobody else uses, and the relay going mid-game each end clearly.

#include "RealRelay.h"
#include "connection/Listener.h"
#include "connection/Stream.h"
#include "relay/CodeKeyJob.h"
#include "relay/GameCode.h"
#include "relay/RelayDialer.h"
#include "relay/RelayStream.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using vexmoor::connection::Listener;
using vexmoor::connection::Stream;
using vexmoor::connection::StreamPtr;
using namespace vexmoor::relay;

namespace {

constexpr int kWaitMs = 30000;  // only tells a hang from a slow machine
const QString kLoopback = QStringLiteral("127.0.0.1");

const CodeKey& codeKey()
{
    static const CodeKey key = CodeKey::derive(*parseGameCode(makeGameCode()));
    return key;
}

// One side of one channel: its dialer, and once paired what it was sent.
struct Side {
    Side(RealRelay& relay, Role role, Channel channel, const CodeKey& key = codeKey())
    {
        dialer.handOverTo([this](RelayStreamPtr paired) {
            pairedAfterMs = sinceDial.elapsed();
            stream = std::move(paired);
            QObject::connect(stream.get(), &RelayStream::received, [this](const QByteArray& bytes) { got += bytes; });
            QObject::connect(stream.get(), &RelayStream::peerClosed, [this](const QString& reason) {
                closed = true;
                closeReason = reason;
            });
        });
        QObject::connect(&dialer, &RelayDialer::failed, [this](RelayFailure why, const QString& words) {
            failure = why;
            reason = words;
        });
        sinceDial.start();
        dialer.dial(kLoopback, relay.port(), key, role, channel);
    }
    bool done() const { return stream || failure; }

    RelayDialer dialer;
    RelayStreamPtr stream;
    std::optional<RelayFailure> failure;
    QString reason;
    QByteArray got;
    bool closed = false;
    QString closeReason;
    QElapsedTimer sinceDial;
    qint64 pairedAfterMs = -1;
};

// Answers each client's handshake with `answer`, once, and then keeps
// quiet; an empty answer closes the client.
struct FakeRelay {
    explicit FakeRelay(QByteArray answer)
    {
        listener.listen(kLoopback, 0);
        listener.handOverTo([this, answer](StreamPtr accepted) {
            Stream* const client = accepted.get();
            clients.push_back(std::move(accepted));
            QObject::connect(client, &Stream::received, [client, answer, answered = false](const QByteArray&) mutable {
                if (answer.isEmpty())
                    client->close();
                else if (!answered)
                    client->write(answer);
                answered = true;
            });
        });
    }
    std::vector<StreamPtr> clients;
    Listener listener;
};

}  // namespace

class RelayDialerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(relay.running() || relay.start()); }

    // The game and the chat each get their own pair from the same code, the
    // host's key from a job off the UI thread; lines go both ways and a
    // side that closes has left.
    void pairsByCodeForGameAndChat()
    {
        CodeKeyJob job;
        QSignalSpy derived(&job, &CodeKeyJob::derived);
        const std::string letters = *parseGameCode(makeGameCode());
        job.start(letters);
        const CodeKey guestKey = CodeKey::derive(letters);
        QTRY_COMPARE_WITH_TIMEOUT(derived.size(), 1, kWaitMs);
        const auto hostKey = derived.first().at(0).value<std::shared_ptr<const CodeKey>>();
        QVERIFY(hostKey);

        Side hostGame(relay, Role::Host, Channel::Game, *hostKey);
        Side hostChat(relay, Role::Host, Channel::Chat, *hostKey);
        QTest::qWait(200);  // the host is there first, as it will be
        Side guestGame(relay, Role::Guest, Channel::Game, guestKey);
        Side guestChat(relay, Role::Guest, Channel::Chat, guestKey);
        QTRY_VERIFY_WITH_TIMEOUT(hostGame.done() && hostChat.done() && guestGame.done() && guestChat.done(), kWaitMs);
        qInfo("the guest paired %lld ms (game) and %lld ms (chat) after dialing", static_cast<long long>(guestGame.pairedAfterMs),
              static_cast<long long>(guestChat.pairedAfterMs));
        for (Side* side : {&hostGame, &hostChat, &guestGame, &guestChat})
            QVERIFY2(side->stream, qPrintable(side->reason));

        hostGame.stream->write("C\r\n");
        guestGame.stream->write("5\r\n");
        hostChat.stream->write("hallo daar\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(guestGame.got == "C\r\n" && hostGame.got == "5\r\n" && guestChat.got == "hallo daar\r\n",
                                 kWaitMs);
        QCOMPARE(hostChat.got, QByteArray());

        hostGame.stream->close();
        QTRY_VERIFY_WITH_TIMEOUT(guestGame.closed, kWaitMs);
        QCOMPARE(guestGame.closeReason, QString());
        QVERIFY(!guestChat.closed);
    }

    void failsClearly_data()
    {
        QTest::addColumn<QByteArray>("answer");  // a fake relay's, or "-" for no relay
        QTest::addColumn<RelayFailure>("failure");
        QTest::newRow("relay gone") << QByteArray("-") << RelayFailure::Unreachable;
        QTest::newRow("refused") << QByteArray("bad handshake\n") << RelayFailure::Refused;
        QTest::newRow("not a relay") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << RelayFailure::Refused;
        QTest::newRow("closes") << QByteArray() << RelayFailure::Closed;
        // Says the partner came, then nothing: no partner's header within
        // the bound.
        QTest::newRow("silent after ok") << QByteArray("ok\n") << RelayFailure::Faulty;
        // Bytes no partner sealed, a frame too long to be one among them.
        QTest::newRow("garbage after ok") << QByteArray("ok\n") + QByteArray(500, 'x') << RelayFailure::Faulty;
    }

    void failsClearly()
    {
        QFETCH(QByteArray, answer);
        QFETCH(RelayFailure, failure);
        std::unique_ptr<FakeRelay> fake;
        quint16 port = RealRelay::freePort();
        if (answer != "-") {
            fake = std::make_unique<FakeRelay>(answer);
            port = fake->listener.serverPort();
        }
        std::vector<RelayStreamPtr> connected;
        RelayDialer dialer;
        dialer.handOverTo([&](RelayStreamPtr paired) { connected.push_back(std::move(paired)); });
        QSignalSpy failed(&dialer, &RelayDialer::failed);
        dialer.dial(kLoopback, port, codeKey(), Role::Guest, Channel::Game);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QCOMPARE(failed.first().at(0).value<RelayFailure>(), failure);
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        QCOMPARE(connected.size(), std::size_t(0));
    }

    // A partner's first bytes may come with the relay's "ok"; what was not
    // sealed by the partner is no meeting.
    void takesThePartnersBytesFromTheFirst_data()
    {
        QTest::addColumn<bool>("forged");
        QTest::newRow("sealed by the partner") << false;
        QTest::newRow("forged") << true;
    }

    void takesThePartnersBytesFromTheFirst()
    {
        QFETCH(bool, forged);
        const ChannelSecrets host = channelSecrets(codeKey(), Role::Host, Channel::Game);
        Sealer sealer(host.sendKey);
        std::string partner = sealer.header() + sealer.seal("C\r\n");
        if (forged)
            partner.back() = static_cast<char>(partner.back() ^ 1);
        FakeRelay fake(QByteArray("ok\n") + QByteArray(partner.data(), qsizetype(partner.size())));
        RelayDialer dialer;
        QSignalSpy failed(&dialer, &RelayDialer::failed);
        RelayStreamPtr stream;
        QByteArray got;
        int errors = 0;
        // Taken as the program will: at once, as it is handed over.
        dialer.handOverTo([&](RelayStreamPtr paired) {
            stream = std::move(paired);
            QObject::connect(stream.get(), &RelayStream::received, [&](const QByteArray& bytes) { got += bytes; });
            QObject::connect(stream.get(), &RelayStream::errorOccurred, [&] { ++errors; });
        });
        dialer.dial(kLoopback, fake.listener.serverPort(), codeKey(), Role::Guest, Channel::Game);
        if (forged) {
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
            QCOMPARE(failed.first().at(0).value<RelayFailure>(), RelayFailure::Faulty);
            QVERIFY(!stream);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("C\r\n"), kWaitMs);
            QVERIFY(failed.isEmpty());
        }
        QCOMPARE(errors, 0);
    }

    // A wrong code meets nobody: the host waits on, the guest gives up at
    // its bound.
    void aCodeNobodyElseUsesEndsAtTheBound()
    {
        Side host(relay, Role::Host, Channel::Game);
        const CodeKey other = CodeKey::derive(*parseGameCode(makeGameCode()));
        RelayDialer guest;
        guest.setPartnerBound(std::chrono::seconds(3));
        QSignalSpy failed(&guest, &RelayDialer::failed);
        guest.dial(kLoopback, relay.port(), other, Role::Guest, Channel::Game);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QCOMPARE(failed.first().at(0).value<RelayFailure>(), RelayFailure::NoPartner);
        QVERIFY(!host.done());
    }

    // Two hosts with one code are never paired: the relay pairs a host with
    // a guest only. The other host may be sent away by the relay before the
    // paired one has the guest's header, so the wait is for a paired host.
    void twoHostsDoNotMeet()
    {
        Side first(relay, Role::Host, Channel::Game);
        Side second(relay, Role::Host, Channel::Game);
        Side guest(relay, Role::Guest, Channel::Game);
        QTRY_VERIFY_WITH_TIMEOUT(guest.done() && (first.stream || second.stream), kWaitMs);
        QVERIFY(guest.stream);
        QVERIFY(!(first.stream && second.stream));
    }

    // The relay going mid-game is, for each side, the partner leaving.
    void theRelayGoingIsThePartnerLeaving()
    {
        Side host(relay, Role::Host, Channel::Game);
        Side guest(relay, Role::Guest, Channel::Game);
        QTRY_VERIFY_WITH_TIMEOUT(host.stream && guest.stream, kWaitMs);
        relay.stop();
        QTRY_VERIFY_WITH_TIMEOUT(host.closed && guest.closed, kWaitMs);
        // Told as a partner's close, with no reason: a link on it ends as
        // when the partner quits, not as a failure.
        QCOMPARE(host.closeReason, QString());
        QCOMPARE(guest.closeReason, QString());
    }

private:
    RealRelay relay;
};

int main(int argc, char** argv)
{
    if (!RealRelay::available()) {
        std::fprintf(stderr, "twist3 (magic-wormhole-transit-relay) is not installed\n");
        return 77;
    }
    QCoreApplication app(argc, argv);
    qRegisterMetaType<RelayFailure>();
    qRegisterMetaType<std::shared_ptr<const CodeKey>>();
    RelayDialerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relay_dialer.moc"
