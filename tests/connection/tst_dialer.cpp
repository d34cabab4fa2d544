// Connecting without waiting: to an address at once, to a name after its
// lookup, and within the bound to a host that never answers; a connection
// made or accepted with nobody to take it is closed.

#include "QtTestMain.h"
#include "connection/Dialer.h"
#include "connection/Listener.h"
#include "net/Listen.h"
#include "net/Lookup.h"
#include "net/SystemError.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

using vexmoor::connection::Dialer;
using vexmoor::connection::Listener;
using vexmoor::connection::SocketError;
using vexmoor::connection::Stream;
using vexmoor::connection::StreamPtr;
namespace net = vexmoor::net;

namespace {

constexpr int kWaitMs = 20000;  // only tells a hang from a slow machine

net::Listening listenOnLoopback(int backlog)
{
    return net::listenOn(net::numericAddresses("127.0.0.1", 0)->endpoints.front(), backlog, net::Mode::NonBlocking);
}

// Whether the peer of `socket` closes the connection within the wait.
bool closedByPeer(const net::Socket& socket)
{
    return QTest::qWaitFor(
        [&] {
            char byte = 0;
            return ::recv(socket.fd(), &byte, 1, MSG_DONTWAIT) == 0;
        },
        kWaitMs);
}

// A port whose listener takes no more connections: its queue is full and
// nobody accepts, so the kernel drops every further SYN without an answer,
// as a computer that is off does.
struct SilentPort {
    SilentPort() : listening(listenOnLoopback(0))
    {
        for (int i = 0; i < 2; ++i) {
            net::Socket filler(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            const net::Endpoint at = net::numericAddresses("127.0.0.1", listening.port)->endpoints.front();
            ::connect(filler.fd(), at.get(), at.size);
            fillers.push_back(std::move(filler));
        }
        QTest::qWait(200);  // the handshakes of the fillers are done by then, or dropped too
    }
    net::Listening listening;
    std::vector<net::Socket> fillers;
};

}  // namespace

class DialerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { qRegisterMetaType<SocketError>(); }

    void reachesAnAddressOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("reason");  // empty: connected
        QTest::newRow("address") << "127.0.0.1" << true << "";
        QTest::newRow("name") << "localhost" << true << "";
        QTest::newRow("refused") << "127.0.0.1" << false << QString::fromStdString(net::systemErrorText(ECONNREFUSED));
    }

    void reachesAnAddressOrSaysWhyNot()
    {
        QFETCH(QString, host);
        QFETCH(bool, listening);
        QFETCH(QString, reason);
        net::Listening partner = listenOnLoopback(4);
        const quint16 port = partner.port;
        if (!listening)
            partner.socket.close();

        std::vector<StreamPtr> connected;
        Dialer dialer;
        dialer.handOverTo([&](StreamPtr stream) { connected.push_back(std::move(stream)); });
        QSignalSpy failed(&dialer, &Dialer::failed);
        dialer.dial(host, port, net::Family::IPv4);
        // Nothing is decided inside the call.
        QCOMPARE(qsizetype(connected.size()) + failed.size(), 0);
        QVERIFY(dialer.dialing());
        QTRY_COMPARE_WITH_TIMEOUT(qsizetype(connected.size()) + failed.size(), 1, kWaitMs);
        QVERIFY(!dialer.dialing());
        if (reason.isEmpty()) {
            QCOMPARE(connected.front()->state(), Stream::State::Connected);
        } else {
            QCOMPARE(failed.first().at(0).value<SocketError>(), SocketError::ConnectionRefused);
            QCOMPARE(failed.first().at(1).toString(), reason);
        }
    }

    // The event loop goes on while the attempt waits, and the attempt ends
    // at its bound with the system's words for a timeout.
    void aSilentHostEndsAtTheBound()
    {
        SilentPort silent;
        Dialer dialer;
        dialer.setBound(std::chrono::milliseconds(1500));
        QSignalSpy failed(&dialer, &Dialer::failed);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        dialer.dial(QStringLiteral("127.0.0.1"), silent.listening.port);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kWaitMs);
        QCOMPARE(failed.first().at(1).toString(), QString::fromStdString(net::systemErrorText(ETIMEDOUT)));
        QVERIFY(ticks > 0);
    }

    // An attempt abandoned says nothing more, and the next starts afresh.
    void abandonedAttemptsAreSilent()
    {
        SilentPort silent;
        net::Listening partner = listenOnLoopback(4);
        std::vector<StreamPtr> connected;
        Dialer dialer;
        dialer.setBound(std::chrono::milliseconds(1000));
        dialer.handOverTo([&](StreamPtr stream) { connected.push_back(std::move(stream)); });
        QSignalSpy failed(&dialer, &Dialer::failed);
        dialer.dial(QStringLiteral("127.0.0.1"), silent.listening.port);
        dialer.abandon();
        dialer.dial(QStringLiteral("127.0.0.1"), silent.listening.port);
        QTest::qWait(100);
        dialer.dial(QStringLiteral("127.0.0.1"), partner.port);
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), std::size_t(1), kWaitMs);
        QTest::qWait(2000);  // past the bound of the abandoned ones
        QCOMPARE(failed.size(), 0);
        QCOMPARE(connected.size(), std::size_t(1));
    }

    // What would be handed over goes nowhere and is closed, rather than
    // left open with no owner.
    void aConnectionNobodyTakesIsClosed()
    {
        Listener listener;
        QVERIFY(listener.listen(QStringLiteral("127.0.0.1"), 0));
        net::Connected client =
            net::connectFirst(net::numericAddresses("127.0.0.1", listener.serverPort())->endpoints);
        QVERIFY(client.socket.valid());
        QVERIFY(closedByPeer(client.socket));

        net::Listening partner = listenOnLoopback(4);
        Dialer dialer;
        QSignalSpy failed(&dialer, &Dialer::failed);
        dialer.dial(QStringLiteral("127.0.0.1"), partner.port);
        net::Accepted accepted;
        QVERIFY(QTest::qWaitFor(
            [&] {
                accepted = net::acceptClient(partner.socket, net::Mode::NonBlocking);
                return accepted.socket.valid();
            },
            kWaitMs));
        QVERIFY(closedByPeer(accepted.socket));
        QVERIFY(!dialer.dialing());
        QCOMPARE(failed.size(), 0);
    }
};

VEXMOOR_TEST(tst_dialer, DialerTest)
#include "tst_dialer.moc"
