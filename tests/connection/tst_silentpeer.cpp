// The silence bound: the keepalive and user time-out each bound comes to,
// and every stream, dialed or accepted, carrying them.

#include "QtTestMain.h"
#include "connection/Dialer.h"
#include "connection/Listener.h"
#include "connection/SilentPeer.h"

#include <QTest>

#include <algorithm>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <vector>

using namespace vexmoor::connection;

namespace {

int intOption(int fd, int level, int name)
{
    int value = 0;
    socklen_t size = sizeof value;
    return ::getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
}

// The process's TCP sockets that watch for a silent peer with `limits`.
int watchedSockets(const SilentPeerLimits& limits)
{
    int found = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        if (intOption(fd, SOL_SOCKET, SO_TYPE) != SOCK_STREAM || intOption(fd, SOL_SOCKET, SO_KEEPALIVE) != 1)
            continue;
        if (intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE) == limits.idleSeconds
            && intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL) == limits.intervalSeconds
            && intOption(fd, IPPROTO_TCP, TCP_KEEPCNT) == limits.probes
            && intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT) == int(limits.userTimeoutMs))
            ++found;
    }
    return found;
}

}  // namespace

class SilentPeerTest : public QObject {
    Q_OBJECT
private slots:
    void limitsKeepToTheBound_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("interval");
        QTest::newRow("the program's") << kSilentPeerBoundSeconds << 12 << 4;
        QTest::newRow("a test's") << 6 << 3 << 1;
        QTest::newRow("the least") << 3 << 1 << 1;
        QTest::newRow("below the least") << 1 << 1 << 1;
        QTest::newRow("a minute") << 60 << 30 << 10;
    }
    void limitsKeepToTheBound()
    {
        QFETCH(int, bound);
        QFETCH(int, idle);
        QFETCH(int, interval);
        const SilentPeerLimits limits = silentPeerLimits(bound);
        QCOMPARE(limits.idleSeconds, idle);
        QCOMPARE(limits.intervalSeconds, interval);
        QCOMPARE(limits.probes, 3);
        QCOMPARE(limits.userTimeoutMs, unsigned(limits.boundSeconds) * 1000u);
        QVERIFY(limits.boundSeconds >= 3);
        // The probes go unanswered within the bound (the least rounds up).
        QVERIFY(limits.idleSeconds + limits.probes * limits.intervalSeconds <= std::max(limits.boundSeconds, 4));
    }

    void everyStreamWatchesForSilence()
    {
        const SilentPeerLimits& limits = streamSilentPeerLimits();
        QCOMPARE(limits.boundSeconds, kSilentPeerBoundSeconds);  // ctest sets no other
        Listener listener;
        std::vector<StreamPtr> accepted;
        listener.handOverTo([&](StreamPtr stream) { accepted.push_back(std::move(stream)); });
        QVERIFY(listener.listen(QStringLiteral("127.0.0.1"), 0));
        Dialer dialer;
        StreamPtr dialed;
        dialer.handOverTo([&](StreamPtr stream) { dialed = std::move(stream); });
        dialer.dial(QStringLiteral("127.0.0.1"), listener.serverPort());
        QVERIFY(QTest::qWaitFor([&] { return dialed && accepted.size() == 1; }, 20000));
        QCOMPARE(watchedSockets(limits), 2);
    }
};

VEXMOOR_TEST(tst_silentpeer, SilentPeerTest)
#include "tst_silentpeer.moc"
