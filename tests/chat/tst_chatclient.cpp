// The sending side of the side chat against a plain Qt server as the
// partner: names looked up off the UI thread, big writes, partners that go
// away, and clients that go away first.
//
// As root the program runs in a network namespace of its own, with only
// loopback, and with hosts of its own: a name that cannot be found then asks
// no name server outside, and a name can stand for two addresses.

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <cstdlib>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "QtTestMain.h"
#include "ChatFakes.h"
#include "Pattern.h"
#include "chat/ChatClient.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"
#include "connection/HostLookup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <linux/sockios.h>
#include <netinet/tcp.h>

using vexmoor::chat::ChatClient;
using vexmoor::connection::HostLookup;
using vexmoor::connection::SocketError;

namespace {

constexpr int kWaitMs = 10000;

// A name whose first address refuses (nothing listens on ::1) and whose
// second is where the partner listens.
const QString kTwoAddresses = QStringLiteral("vexmoor-twee");

struct Isolation {
    bool network = false;  // a network namespace of its own, loopback up
    bool hosts = false;    // its own /etc/hosts, naming kTwoAddresses
};

bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::snprintf(lo.ifr_name, sizeof lo.ifr_name, "lo");
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0
        && (lo.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
    if (fd >= 0)
        ::close(fd);
    return up;
}

// A hosts file seen by this process alone, in a mount namespace of its own;
// the file itself is gone again once it is mounted.
bool ownHosts()
{
    char path[] = "/tmp/vexmoor-hosts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    const std::string text = "127.0.0.1 localhost\n::1 " + kTwoAddresses.toStdString() + "\n127.0.0.1 "
        + kTwoAddresses.toStdString() + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    const bool mounted = written && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(path);
    return mounted;
}

// Only as root; else the tests that need it are skipped.
Isolation isolate()
{
    Isolation isolation;
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return isolation;
    isolation.network = loopbackUp();
    isolation.hosts = ownHosts();
    return isolation;
}

// The partner's side-chat listener on loopback: takes connections and
// reads what comes, or leaves it unread.
struct Partner {
    Partner() { QVERIFY(server.listen(QHostAddress::LocalHost, 0)); }
    quint16 port() const { return server.serverPort(); }
    // The next connection, once it has come.
    QTcpSocket* accept()
    {
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs))
            return nullptr;
        return server.nextPendingConnection();
    }
    // Everything `peer` sends until `expected` bytes have come, or a long
    // while; a little more time shows anything beyond.
    static QByteArray read(QTcpSocket* peer, qsizetype expected)
    {
        QByteArray received;
        static_cast<void>(QTest::qWaitFor([&] {
            received += peer->readAll();
            return received.size() >= expected;
        }, 60000));
        QTest::qWait(50);
        return received + peer->readAll();
    }

    QTcpServer server;
};

// Until every lookup thread has ended and what it posted has been handled.
bool lookupsSettled()
{
    const bool ended = QTest::qWaitFor([] { return HostLookup::threadsRunning() == 0; }, kWaitMs);
    QTest::qWait(20);
    return ended;
}

// Until every lookup thread has ended, handling no event meanwhile.
bool threadsEndWithoutEvents()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (HostLookup::threadsRunning() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every packet on this namespace's loopback dropped, or let through again.
bool dropEveryPacket(bool drop)
{
    const QString rules = drop ? QStringLiteral("add table inet vexmoor_cut\n"
                                                "add chain inet vexmoor_cut in { type filter hook input priority 0; policy drop; }\n"
                                                "add chain inet vexmoor_cut out { type filter hook output priority 0; policy drop; }\n")
                               : QStringLiteral("delete table inet vexmoor_cut\n");
    QProcess nft;
    nft.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    nft.write(rules.toUtf8());
    nft.closeWriteChannel();
    return nft.waitForFinished(kWaitMs) && nft.exitStatus() == QProcess::NormalExit && nft.exitCode() == 0;
}

// This process's connected TCP sockets, the chat's own among them.
std::vector<int> tcpSockets()
{
    std::vector<int> fds;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        int type = 0;
        socklen_t size = sizeof type;
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM
            && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
            fds.push_back(fd);
    }
    return fds;
}

// The test's part, not the program's: a silent peer is given up after a
// few seconds instead of the system's minutes, with data waiting (user
// time-out) or without (keepalive).
void giveUpSoon(int fd)
{
    const int on = 1, idle = 2, interval = 1, count = 2;
    const unsigned timeoutMs = 4000;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, sizeof timeoutMs);
}

// Whether every byte sent on each of `fds` has been acknowledged.
bool allAcknowledged(const std::vector<int>& fds)
{
    for (const int fd : fds) {
        int queued = 0;
        if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued != 0)
            return false;
    }
    return true;
}

}  // namespace

class TestChatClient : public QObject {
    Q_OBJECT
public:
    explicit TestChatClient(Isolation isolation) : isolation_(isolation) {}

private slots:
    void aNameIsLookedUpAndConnected()
    {
        Partner partner;
        ChatClient client(partner.port());
        QSignalSpy connected(&client, &ChatClient::connected);
        client.send(QStringLiteral("localhost"), QStringLiteral("hallo"));
        QTcpSocket* peer = partner.accept();
        QVERIFY(peer);
        QCOMPARE(Partner::read(peer, 7), QByteArray("hallo\r\n"));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toString(), QStringLiteral("localhost"));
        QVERIFY(client.isConnected());
    }

    void eachAddressOfANameIsTriedUntilOneConnects()
    {
        if (!isolation_.hosts)
            QSKIP("needs hosts of its own (root)");
        const auto addresses = vexmoor::net::lookUp(kTwoAddresses.toStdString(), 1024);
        QCOMPARE(addresses.endpoints.size(), std::size_t{2});
        if (addresses.endpoints.front().family() != AF_INET6)
            QSKIP("the system puts the IPv4 address first here");
        Partner partner;  // on 127.0.0.1 only
        ChatClient client(partner.port());
        QSignalSpy failed(&client, &ChatClient::failed);
        client.send(kTwoAddresses, QStringLiteral("hallo"));
        QTcpSocket* peer = partner.accept();
        QVERIFY(peer);
        QCOMPARE(Partner::read(peer, 7), QByteArray("hallo\r\n"));
        QVERIFY(client.isConnected());
        QVERIFY(failed.isEmpty());
    }

    void aNameNotFoundFailsWithTheLinesThatWaited()
    {
        if (!isolation_.network)
            QSKIP("needs a network namespace of its own (root), so as to ask no name server");
        ChatClient client(1024);
        QSignalSpy failed(&client, &ChatClient::failed);
        const QString host = QStringLiteral("geen-partner.invalid");
        client.send(host, QStringLiteral("een"));
        client.send(host, QStringLiteral("twee"));
        QVERIFY(failed.wait(kWaitMs));
        QCOMPARE(failed.first().at(0).toString(), host);
        QCOMPARE(failed.first().at(1).value<SocketError>(), SocketError::HostNotFound);
        QVERIFY(!failed.first().at(2).toString().isEmpty());
        QCOMPARE(failed.first().at(3).toStringList(), (QStringList{"een", "twee"}));
        QVERIFY(!client.isConnected());
    }

    // Far more than the socket buffers of both ends hold, then more lines:
    // all of it, in order, on one connection.
    void aWriteBeyondTheSocketBuffersArrivesWholeAndInOrder()
    {
        Partner partner;
        ChatClient client(partner.port());
        const QByteArray big = pattern(16 << 20);
        client.send(QStringLiteral("127.0.0.1"), QString::fromLatin1(big));
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("twee"));
        QTcpSocket* peer = partner.accept();
        QVERIFY(peer);
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("drie"));
        const QByteArray expected = big + "\r\ntwee\r\ndrie\r\n";
        const QByteArray received = Partner::read(peer, expected.size());
        QCOMPARE(received.size(), expected.size());
        QVERIFY(received == expected);
        QVERIFY(!partner.server.hasPendingConnections());
    }

    // The partner goes while bytes of a line still wait to be sent: an
    // ordinary drop. The next line goes on a new connection, whole and
    // alone, with nothing of the old one's rest before it.
    void aPartnerGoingWhileBytesWaitIsADrop()
    {
        Partner partner;
        ChatClient client(partner.port());
        QSignalSpy dropped(&client, &ChatClient::dropped);
        QSignalSpy failed(&client, &ChatClient::failed);
        client.send(QStringLiteral("127.0.0.1"), QString::fromLatin1(pattern(16 << 20)));
        QTcpSocket* first = partner.accept();
        QVERIFY(first);
        QVERIFY(QTest::qWaitFor([&] { return first->bytesAvailable() > 0; }, kWaitMs));
        first->abort();  // with unread bytes: a reset

        QVERIFY(dropped.wait(kWaitMs));
        QCOMPARE(dropped.first().first().toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(!client.isConnected());
        QVERIFY(failed.isEmpty());

        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("opnieuw"));
        QTcpSocket* second = partner.accept();
        QVERIFY(second);
        QCOMPARE(Partner::read(second, 9), QByteArray("opnieuw\r\n"));
        QCOMPARE(dropped.size(), 1);
        QVERIFY(failed.isEmpty());
    }

    // The partner's computer stops answering (every packet dropped): the
    // lines it had acknowledged stay as sent, exactly those after are told
    // as not delivered once the connection is given up, and the
    // partner's listener frees the place the dead client held.
    void linesThePartnerNeverAcknowledgedAreToldAsNotDelivered()
    {
        if (!isolation_.network)
            QSKIP("needs a network namespace of its own (root), to drop its packets");
        vexmoor::chat::ChatLog log;
        FakeChatEvents events;
        vexmoor::test::FeedbackRecorder feedback;
        vexmoor::chat::ServerSocket listener(0, log, events, feedback);
        listener.setListenAddress(QStringLiteral("127.0.0.1"));
        QVERIFY(listener.setActive(true));
        ChatClient client(listener.serverPort());
        QSignalSpy notDelivered(&client, &ChatClient::notDelivered);
        QSignalSpy dropped(&client, &ChatClient::dropped);

        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("een"));
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("twee"));
        QVERIFY(QTest::qWaitFor([&] { return log.text().contains(u"twee"); }, kWaitMs));
        const std::vector<int> sockets = tcpSockets();
        QCOMPARE(sockets.size(), std::size_t(2));  // the client's, and the listener's end
        QVERIFY(QTest::qWaitFor([&] { return allAcknowledged(sockets); }, kWaitMs));
        QCOMPARE(listener.clientCount(), 1);

        for (const int fd : sockets)
            giveUpSoon(fd);
        QVERIFY(dropEveryPacket(true));
        QElapsedTimer sinceCut;
        sinceCut.start();
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("hoor je me"));
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("hallo?"));
        QVERIFY(dropped.wait(60000));
        qInfo("the sender gave up %lld ms after the cut", static_cast<long long>(sinceCut.elapsed()));
        QVERIFY(dropEveryPacket(false));
        QCOMPARE(notDelivered.size(), 1);
        QCOMPARE(notDelivered.first().first().toStringList(),
                 QStringList({QStringLiteral("hoor je me"), QStringLiteral("hallo?")}));
        QVERIFY(!log.text().contains(u"hoor je me"));
        QVERIFY(QTest::qWaitFor([&] { return listener.clientCount() == 0; }, 60000));
        qInfo("the listener freed the place %lld ms after the cut", static_cast<long long>(sinceCut.elapsed()));
    }

    // A line to an address while the name before it is still being looked
    // up: the lines go to the address, and the late answer for the name
    // makes no connection of its own.
    void aLateAnswerForAnAbandonedNameIsIgnored()
    {
        Partner partner;
        ChatClient client(partner.port());
        client.send(QStringLiteral("localhost"), QStringLiteral("een"));
        client.send(QStringLiteral("127.0.0.1"), QStringLiteral("twee"));
        QTcpSocket* peer = partner.accept();
        QVERIFY(peer);
        QCOMPARE(Partner::read(peer, 10), QByteArray("een\r\ntwee\r\n"));
        QVERIFY(lookupsSettled());
        QVERIFY(!partner.server.hasPendingConnections());
        QCOMPARE(client.host(), QStringLiteral("127.0.0.1"));
    }

    // Destroyed before its lookup has answered: the answer finds nobody
    // and touches nothing (AddressSanitizer watches this one).
    void destroyedWhileLookingUp()
    {
        Partner partner;
        for (int i = 0; i < 20; ++i) {
            auto client = std::make_unique<ChatClient>(partner.port());
            client->send(QStringLiteral("localhost"), QStringLiteral("weg"));
            // Every other time the answer is posted, not yet handled.
            if (i % 2)
                QVERIFY(threadsEndWithoutEvents());
            client.reset();
        }
        QVERIFY(lookupsSettled());
        QVERIFY(!partner.server.hasPendingConnections());
    }

private:
    const Isolation isolation_;
};

namespace {

int runChatClient(int argc, char** argv)
{
    // Before any thread exists: a namespace is entered by one thread only.
    const Isolation isolation = isolate();
    QCoreApplication app(argc, argv);
    TestChatClient test(isolation);
    return QTest::qExec(&test, argc, argv);
}

}  // namespace

VEXMOOR_TEST_RUNNER(tst_chatclient, runChatClient)

#include "tst_chatclient.moc"
